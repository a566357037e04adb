// Following a folder of log files.
#include "sources/files/log_follower.h"

#include <set>

namespace quorrel_view {
namespace {

// Upper limit of one file read; with a budget of 600 KiB left and enough data, the reads are 256,
// 256 and 88 KiB.
constexpr std::size_t read_size = 256 * 1024;

}  // namespace

std::vector<std::string> log_follower::files() const {
  std::vector<std::string> names;
  for (const auto& entry : tracked_) names.push_back(entry.first);
  return names;
}

bool log_follower::wanted(const std::string& name, log_file_name& parsed) const {
  bool is_log = read_log_file_name(name, parsed);
  if (target_.only_file.empty()) return is_log;
  if (name == target_.only_file) return true;
  // A later file of the same program: the program started again.
  log_file_name only;
  // The arrays compare field by field from the year on, so the later opening is the greater. With
  // only_file app_20240105_100000.log, app_20240105_110000.log is followed too and
  // app_20240105_090000.log is not.
  return is_log && read_log_file_name(target_.only_file, only) && only.program == parsed.program &&
         only.opened <= parsed.opened;
}

std::uint64_t log_follower::start_offset(const std::string& name, std::uint64_t size) {
  auto known = resume_.find(name);
  // A resume offset takes precedence over from_end. An offset of 800 in a file of 500 bytes gives
  // 0, since the file can't be the same text any more.
  if (known != resume_.end()) return known->second <= size ? known->second : 0;
  // looked_ stays false throughout the first successful look, so from_end skips only what that
  // look finds; a file that turns up later is read from 0.
  return !looked_ && target_.from_end ? size : 0;
}

void log_follower::emit(const std::string& name, const tracked& file, const file_record& record,
                        followed_string_sink& sink) {
  sink.take({record.text, &name, &file.program, record.end, &record.parsed});
}

// Reads the file to its end and shows a last line that has no CR LF.
void log_follower::finish(const std::string& name, tracked& file, followed_string_sink& sink) {
  // The handle is closed below, so the read must not stop at the round's budget, nor use any of it
  // up.
  std::size_t unlimited = static_cast<std::size_t>(-1);
  if (file.handle) read_new(name, file, sink, unlimited);
  file_record record;
  if (file.splitter.take_rest(record)) emit(name, file, record, sink);
  // The splitter keeps its offset after the close; look compares it with the listed size to tell
  // whether the file grew.
  file.handle.reset();
}

bool log_follower::read_new(const std::string& name, tracked& file, followed_string_sink& sink,
                            std::size_t& budget) {
  // The size is taken once, so a file written to without pause can't hold the loop; later bytes
  // wait for the next call.
  std::uint64_t size = 0;
  if (!file.handle->size(size)) return false;
  std::uint64_t at = file.splitter.appended_up_to();
  if (size < at) {
    // Truncated: what was held is all there will be of the old text.
    file_record record;
    if (file.splitter.take_rest(record)) emit(name, file, record, sink);
    file.splitter.restart(0);
    sink.started(name, 0);
    at = 0;
  }
  bool read_any = false;
  while (at < size && budget > 0) {
    std::size_t want = read_size < budget ? read_size : budget;
    if (size - at < want) want = static_cast<std::size_t>(size - at);
    long long got = file.handle->read(at, file.splitter.room(want), want);
    if (got <= 0) {
      file.splitter.appended(0);
      break;
    }
    read_any = true;
    at += static_cast<std::uint64_t>(got);
    budget -= static_cast<std::size_t>(got);
    file.splitter.appended(static_cast<std::size_t>(got));
    // The strings are emitted before the next read because their text points into the splitter's
    // buffer, which room() may move. Only at the measured size does a final CR LF end a string.
    file_record record;
    while (file.splitter.next(record, at >= size)) emit(name, file, record, sink);
  }
  return read_any;
}

void log_follower::look(followed_string_sink& sink) {
  std::vector<folder_entry> entries;
  if (!files_.list(target_.folder, entries)) {
    // The tracked files stay as they are and can still be read through their handles. Before the
    // first success looked_ also stays false, so each poll lists again.
    folder_missing_ = true;
    return;
  }
  folder_missing_ = false;
  std::map<std::string, std::uint64_t> listed;
  std::map<std::string, std::pair<stamp_time, std::string>> newest;  // per program
  for (const folder_entry& entry : entries) {
    log_file_name parsed;
    if (!wanted(entry.name, parsed)) continue;
    listed[entry.name] = entry.size;
    auto at = tracked_.find(entry.name);
    if (at == tracked_.end()) {
      tracked file;
      file.is_log = read_log_file_name(entry.name, parsed);
      file.program = program_of_file(entry.name);
      file.opened = parsed.opened;
      file.splitter.restart(0);
      file.listed = entry.size;
      at = tracked_.emplace(entry.name, std::move(file)).first;
      at->second.handle = files_.open(path_in(target_.folder, entry.name));
      // The open file's own size replaces the listed one when it can be had, as the listing may
      // lag behind a file being written.
      std::uint64_t size = entry.size;
      if (at->second.handle) at->second.handle->size(size);
      std::uint64_t start = start_offset(entry.name, size);
      at->second.splitter.restart(start);
      sink.started(entry.name, start);
    }
    at->second.listed = entry.size;
    programs_[at->second.program] = true;
    auto best = newest.find(at->second.program);
    // Names break ties between equal opening times, so each program has exactly one newest file.
    std::pair<stamp_time, std::string> key{at->second.opened, entry.name};
    if (best == newest.end() || best->second < key) newest[at->second.program] = key;
  }
  looked_ = true;

  // This needs a second pass: a program's newest file and the missing names are known only after
  // the whole listing.
  for (auto at = tracked_.begin(); at != tracked_.end();) {
    const std::string& name = at->first;
    tracked& file = at->second;
    if (listed.count(name) == 0) {  // deleted, or renamed away
      finish(name, file, sink);
      sink.forgotten(name);
      at = tracked_.erase(at);
      continue;
    }
    std::string path = path_in(target_.folder, name);
    if (file.handle && !file.handle->still_named(path)) {  // replaced
      finish(name, file, sink);
      file.splitter.restart(0);
      sink.started(name, 0);
      file.handle = files_.open(path);
    }
    bool is_newest = newest[file.program].second == name;
    // Read up to 1000 and listed at 1400, an older file is opened or kept open for poll to read; a
    // later look closes it once the listing shows nothing beyond what was read.
    bool grown = file.listed > file.splitter.appended_up_to();
    if (!is_newest && !grown && file.handle) {
      finish(name, file, sink);  // its program moved on to a newer file
    } else if ((is_newest || grown) && !file.handle) {
      // This also tries again after an open that failed.
      file.handle = files_.open(path);
    }
    ++at;
  }
}

bool log_follower::poll(bool look_now, followed_string_sink& sink, std::size_t budget) {
  if (look_now || !looked_) look(sink);
  bool read_any = false;
  // The files share one budget in name order; once it is spent, the later ones wait for another
  // round.
  for (auto& entry : tracked_) {
    if (entry.second.handle && read_new(entry.first, entry.second, sink, budget)) read_any = true;
  }
  return read_any;
}

}  // namespace quorrel_view
