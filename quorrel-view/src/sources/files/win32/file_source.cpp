// Reading and following log files on Windows.
//
// --follow waits on a change notification of the folder and, besides, reads
// the files it holds four times a second: on Windows the notification of a
// file's growth may come late (NTFS updates a folder's entry for a file that
// is open for writing lazily), under Wine it comes at once. Between
// notifications, an idle follower does four size queries a second.
#include "sources/files/win32/file_source.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "line/win32/arrival_clock.h"
#include "sources/files/follow_state.h"
#include "sources/files/log_file_name.h"
#include "sources/files/log_follower.h"
#include "sources/files/log_merge.h"
#include "sources/files/win32/state_file.h"
#include "sources/files/win32/windows_file_system.h"
#include "win32/error_report.h"
#include "win32/owned_handle.h"
#include "win32/wide_text.h"

namespace quorrel_view {
namespace {

constexpr std::size_t output_batch = 256 * 1024;
constexpr std::size_t read_budget = 4 * 1024 * 1024;  // per round of --follow
constexpr DWORD read_interval_ms = 250;
constexpr ULONGLONG look_interval_ms = 1000;   // listing the folder without a notification
constexpr ULONGLONG state_interval_ms = 200;   // the state follows settling this closely

// The output of --file: strings shown as they are (one printable line and
// its CR LF) are written from the bytes read, a run of them at once; the
// others are rendered between them. Written in blocks of output_batch.
class files_output {
 public:
  explicit files_output(text_sink& sink) : sink_(sink) { rendered_.reserve(output_batch * 2); }

  // Where the viewer renders the strings that are not shown as they are.
  std::string& rendered() { return rendered_; }

  // A string shown as it is, text in the bytes read: it extends the run
  // when it follows it there.
  bool as_is(std::string_view text) {
    if (run_size_ != 0 && run_ + run_size_ == text.data()) {
      run_size_ += text.size();
      return true;
    }
    if (!end_run()) return false;
    run_ = text.data();
    run_size_ = text.size();
    return true;
  }

  // A string was rendered after the first `before` bytes of rendered(): the
  // run goes before it.
  bool rendered_after(std::size_t before) {
    if (run_size_ != 0) {
      if (run_size_ >= output_batch) {
        bool written = sink_.write(std::string_view(rendered_).substr(0, before)) &&
                       sink_.write(std::string_view(run_, run_size_));
        rendered_.erase(0, before);
        run_size_ = 0;
        if (!written) return false;
      } else {
        rendered_.insert(before, run_, run_size_);
        run_size_ = 0;
      }
    }
    return rendered_.size() < output_batch || flush();
  }

  // Writes the run, or adds it to the rendered text while it is short.
  bool end_run() {
    if (run_size_ == 0) return true;
    std::string_view run(run_, run_size_);
    run_size_ = 0;
    if (run.size() >= output_batch) return flush() && sink_.write(run);
    rendered_.append(run);
    return rendered_.size() < output_batch || flush();
  }

  bool flush() {
    bool written = rendered_.empty() || sink_.write(rendered_);
    rendered_.clear();
    return written;
  }

 private:
  text_sink& sink_;
  std::string rendered_;
  const char* run_ = nullptr;
  std::size_t run_size_ = 0;
};

struct source_file {
  std::string path;
  std::string program;
  stamp_time opened{};
};

// The files of the paths given: a folder's quorrel logs, or the file itself.
bool choose_files(file_system& files, const std::vector<std::string>& paths,
                  std::vector<source_file>& chosen) {
  bool all_read = true;
  for (const std::string& path : paths) {
    if (!files.is_folder(path)) {
      log_file_name name;
      source_file file{path, program_of_file(file_name_of(path)), {}};
      if (read_log_file_name(file_name_of(path), name)) file.opened = name.opened;
      chosen.push_back(file);
      continue;
    }
    std::vector<folder_entry> entries;
    if (!files.list(path, entries)) {
      report_error("cannot list the folder " + path + " (error " + std::to_string(GetLastError()) +
                   ")");
      all_read = false;
      continue;
    }
    for (const folder_entry& entry : entries) {
      log_file_name name;
      if (read_log_file_name(entry.name, name))
        chosen.push_back({path_in(path, entry.name), name.program, name.opened});
    }
  }
  // The earlier opening first: it wins ties of the merge.
  std::stable_sort(chosen.begin(), chosen.end(), [](const source_file& a, const source_file& b) {
    return a.opened < b.opened;
  });
  return all_read;
}

// What one round of following read, in order, for handling after the state
// has been written ahead of it.
class round_sink final : public followed_string_sink {
 public:
  struct item {
    enum kind { string, started, forgotten } what;
    const std::string* file;
    std::uint64_t offset;  // a string's end, or where a file starts
    // A string: its program, where its text lies in the round's texts, and
    // its parse, to be set again without reading the text again.
    const std::string* program = nullptr;
    std::size_t text_at = 0, text_size = 0;
    bool is_quorrel = false, printable = false;
    header_offsets header{};
  };
  std::vector<item> items;

  void take(const followed_string& s) override {
    item string{item::string, name(*s.file), s.end, name(*s.program)};
    string.text_at = texts_.size();
    string.text_size = s.text.size();
    texts_.append(s.text);
    string.is_quorrel = s.parsed->is_quorrel;
    string.printable = s.parsed->printable;
    if (string.is_quorrel) string.header = offsets_of(*s.parsed);
    items.push_back(string);
  }
  void started(const std::string& file, std::uint64_t offset) override {
    items.push_back({item::started, name(file), offset});
  }
  void forgotten(const std::string& file) override {
    items.push_back({item::forgotten, name(file), 0});
  }

  // A string item's parse, its views into the round's texts.
  parsed_string parsed(const item& string) const {
    std::string_view text(texts_.data() + string.text_at, string.text_size);
    parsed_string parsed;
    if (string.is_quorrel) {
      parse_with_header(text, string.header, parsed);
    } else {
      parsed = parse_debug_string(text);  // no header to read: little to find again
    }
    parsed.printable = string.printable;
    return parsed;
  }

  void clear() {
    items.clear();
    texts_.clear();
  }

 private:
  // File and program names, kept once each: a round holds thousands of strings.
  const std::string* name(const std::string& text) {
    if (last_name_ == nullptr || *last_name_ != text) last_name_ = &*names_.insert(text).first;
    return last_name_;
  }
  std::string texts_;
  std::set<std::string> names_;
  const std::string* last_name_ = nullptr;
};

class follow_run {
 public:
  follow_run(const files_options& options, const listen_options& limits, HANDLE stop,
             string_viewer& viewer, text_sink& sink, forwarding& forwards)
      : options_(options), limits_(limits), stop_(stop), viewer_(viewer), sink_(sink),
        forwards_(forwards), follower_(files_, target_of(options)) {}

  int run();

 private:
  follow_target target_of(const files_options& options) {
    follow_target target;
    target.from_end = options.from_end;
    // A path that names nothing yet is a folder to wait for, unless it is
    // named like a log file.
    std::string_view name = file_name_of(options.follow);
    log_file_name log_name;
    bool exists = GetFileAttributesW(wide_from_utf8(options.follow).c_str()) !=
                  INVALID_FILE_ATTRIBUTES;
    if (files_.is_folder(options.follow) || name.empty() ||
        (!exists && !read_log_file_name(name, log_name))) {
      target.folder = options.follow;
    } else {
      target.only_file = std::string(name);
      target.folder = options.follow.substr(0, options.follow.size() - name.size());
      if (target.folder.empty()) target.folder = ".";
    }
    folder_ = target.folder;
    return target;
  }
  bool load_state();
  bool write_state(const follow_positions& positions);
  void write_ahead(std::size_t until);
  std::uint64_t room_ahead();
  void handle_round();
  void watch_folder();
  bool done() const;

  const files_options& options_;
  const listen_options& limits_;
  HANDLE stop_;
  string_viewer& viewer_;
  text_sink& sink_;
  forwarding& forwards_;
  windows_file_system files_;
  std::string folder_;
  log_follower follower_;
  settle_tracker tracker_;
  round_sink round_;            // what the last poll read
  std::size_t round_next_ = 0;  // its first item not yet handled
  std::size_t written_ahead_ = 0;  // the state counts items before this as handed
  std::map<std::string, std::uint64_t> resend_up_to_;  // from the last run's state
  std::uint64_t resent_ = 0;
  std::string written_state_;
  HANDLE notification_ = INVALID_HANDLE_VALUE;
  bool output_gone_ = false;
  bool state_failed_ = false;
  ULONGLONG deadline_ = 0;
};

bool follow_run::load_state() {
  if (options_.state.empty()) return true;
  std::string text;
  bool missing = false;
  if (!read_state_file(options_.state, text, missing)) {
    if (missing) return true;
    report_error("cannot read the state file " + options_.state + " (error " +
                 std::to_string(GetLastError()) + ")");
    return false;
  }
  follow_positions positions;
  if (!read_state_text(text, positions)) {
    report_error("the state file " + options_.state + " is not one of quorrel-view's");
    return false;
  }
  for (const auto& entry : positions) {
    follower_.resume_at(entry.first, entry.second.settled);
    if (entry.second.handed > entry.second.settled)
      resend_up_to_[entry.first] = entry.second.handed;
  }
  written_state_ = text;
  return true;
}

bool follow_run::write_state(const follow_positions& positions) {
  if (options_.state.empty()) return true;
  std::string text = state_text(positions);
  if (text == written_state_) return true;
  if (!replace_state_file(options_.state, text)) {
    if (!state_failed_)
      report_error("cannot write the state file " + options_.state + " (error " +
                   std::to_string(GetLastError()) + ")");
    state_failed_ = true;
    return false;
  }
  state_failed_ = false;
  written_state_ = std::move(text);
  return true;
}

// Before strings are handed on, the state records how far they go (the
// round's items from round_next_ up to until), so that a kill in the middle
// is counted after the restart.
void follow_run::write_ahead(std::size_t until) {
  follow_positions ahead = tracker_.positions();
  for (std::size_t i = round_next_; i < until; ++i) {
    const round_sink::item& item = round_.items[i];
    if (item.what == round_sink::item::started) ahead[*item.file] = {item.offset, item.offset};
    if (item.what == round_sink::item::string && item.offset > ahead[*item.file].handed)
      ahead[*item.file].handed = item.offset;
  }
  write_state(ahead);
  written_ahead_ = until;
}

// How many more strings may go to the collectors now: at most half a queue
// waits for them, so that none is dropped from a full queue while the log
// file holds it anyway.
std::uint64_t follow_run::room_ahead() {
  if (!forwards_.active()) return UINT64_MAX;
  std::uint64_t limit = std::max<std::uint64_t>(1, forwards_.queue_capacity() / 2);
  std::uint64_t waiting = tracker_.forwarded_count() - forwards_.settled();
  return waiting >= limit ? 0 : limit - waiting;
}

// Shows and forwards the strings of the round not yet handled, until the
// collectors have enough waiting; the rest waits in the round.
void follow_run::handle_round() {
  bool forwarding = forwards_.active();
  arrival_time now = local_time_now();
  std::string out;
  if (follower_.programs_seen() > 1) viewer_.show_programs(true);
  std::uint64_t room = room_ahead();
  for (; round_next_ < round_.items.size(); ++round_next_) {
    const round_sink::item& item = round_.items[round_next_];
    if (item.what == round_sink::item::started) {
      tracker_.started(*item.file, item.offset);
      continue;
    }
    if (item.what == round_sink::item::forgotten) {
      tracker_.forgotten(*item.file);
      resend_up_to_.erase(*item.file);
      continue;
    }
    if (done()) break;
    if (room == 0 && (room = room_ahead()) == 0) break;
    if (forwarding && !options_.state.empty() && round_next_ >= written_ahead_) {
      // As far as the room goes, in strings.
      std::size_t until = round_next_;
      for (std::uint64_t strings = 0; until < round_.items.size() && strings < room; ++until)
        if (round_.items[until].what == round_sink::item::string) ++strings;
      write_ahead(until);
    }
    bool admitted = viewer_.receive_file_string(round_.parsed(item), *item.program, now, out);
    bool forwarded = admitted && forwarding;
    if (forwarded) {
      --room;
      auto resend = resend_up_to_.find(*item.file);
      if (resend != resend_up_to_.end() && item.offset <= resend->second) ++resent_;
      tracker_.will_hand(*item.file, item.offset);
    }
    tracker_.read(*item.file, item.offset, forwarded);
    if (out.size() >= output_batch) {
      if (!sink_.write(out)) output_gone_ = true;
      out.clear();
    }
  }
  if (!out.empty() && !sink_.write(out)) output_gone_ = true;
}

void follow_run::watch_folder() {
  if (notification_ != INVALID_HANDLE_VALUE) return;
  notification_ = FindFirstChangeNotificationW(
      wide_from_utf8(folder_).c_str(), /*subtree=*/FALSE,
      FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE);
}

bool follow_run::done() const {
  if (output_gone_) return true;
  if (limits_.count != 0 && viewer_.shown() >= limits_.count) return true;
  if (deadline_ != 0 && GetTickCount64() >= deadline_) return true;
  return WaitForSingleObject(stop_, 0) == WAIT_OBJECT_0;
}

int follow_run::run() {
  if (!load_state()) return 1;
  if (limits_.for_seconds != 0) deadline_ = GetTickCount64() + ULONGLONG{limits_.for_seconds} * 1000;
  bool reported_missing = false;
  ULONGLONG last_look = 0, last_state = 0;
  bool look = true, more = false;
  while (!done()) {
    if (round_next_ >= round_.items.size()) {
      round_.clear();
      round_next_ = 0;
      more = follower_.poll(look, round_, read_budget);
      if (look) last_look = GetTickCount64();
      look = false;
      if (follower_.folder_missing() && !reported_missing) {
        report_error("waiting for the folder " + folder_ + " to appear");
        reported_missing = true;
      }
      if (!follower_.folder_missing()) {
        reported_missing = false;
        watch_folder();
      }
      written_ahead_ = 0;
    }
    handle_round();
    bool held_back = round_next_ < round_.items.size();
    tracker_.settle(forwards_.settled());
    ULONGLONG now = GetTickCount64();
    if (now - last_state >= state_interval_ms) {
      write_state(tracker_.positions());
      last_state = now;
    }
    if (more && !held_back) continue;

    DWORD wait = held_back ? 50 : read_interval_ms;
    if (deadline_ != 0) {
      now = GetTickCount64();
      if (now >= deadline_) break;
      if (deadline_ - now < wait) wait = static_cast<DWORD>(deadline_ - now);
    }
    HANDLE waits[2] = {stop_, notification_};
    DWORD count = notification_ != INVALID_HANDLE_VALUE ? 2 : 1;
    DWORD woke = WaitForMultipleObjects(count, waits, /*wait_all=*/FALSE, wait);
    if (woke == WAIT_OBJECT_0 + 1) {
      look = true;
      if (!FindNextChangeNotification(notification_)) {
        FindCloseChangeNotification(notification_);
        notification_ = INVALID_HANDLE_VALUE;
      }
    }
    if (GetTickCount64() - last_look >= look_interval_ms) look = true;
  }
  if (notification_ != INVALID_HANDLE_VALUE) FindCloseChangeNotification(notification_);

  forwards_.finish();
  tracker_.settle(forwards_.settled());
  bool state_written = write_state(tracker_.positions());
  if (resent_ != 0)
    report_error(std::to_string(resent_) +
                 " strings sent again after a restart: a collector may hold them twice");
  return state_written ? 0 : 1;
}

}  // namespace

int run_files(const files_options& options, string_viewer& viewer, text_sink& sink) {
  windows_file_system files;
  std::vector<source_file> chosen;
  int code = choose_files(files, options.paths, chosen) ? 0 : 1;
  std::set<std::string> programs;
  log_merge merge;
  std::vector<const source_file*> merged;
  for (const source_file& file : chosen) {
    std::unique_ptr<readable_file> opened = files.open(file.path);
    if (!opened) {
      report_error("cannot open " + file.path + " (error " + std::to_string(GetLastError()) + ")");
      code = 1;
      continue;
    }
    merge.add(std::move(opened), file.opened);
    merged.push_back(&file);
    programs.insert(file.program);
  }
  viewer.show_programs(programs.size() > 1);

  arrival_time now = local_time_now();
  files_output output(sink);
  merged_string string;
  for (merge_step step; (step = merge.step(string)) != merge_step::end;) {
    if (step == merge_step::reading) {
      // The strings shown as they are move with the read: written first.
      if (!output.end_run()) return code;
      continue;
    }
    std::size_t before = output.rendered().size();
    shown_as how = viewer.receive_file_string_in_place(
        *string.parsed, merged[string.file]->program, now, output.rendered());
    if (how == shown_as::as_is && !output.as_is(string.text)) return code;
    if (how == shown_as::rendered && !output.rendered_after(before)) return code;
  }
  output.end_run();
  output.flush();
  for (std::size_t i = 0; i < merged.size(); ++i) {
    if (merge.failed(i)) {
      report_error("cannot read all of " + merged[i]->path);
      code = 1;
    }
  }
  return code;
}

int run_follow(const files_options& options, const listen_options& limits, HANDLE stop,
               string_viewer& viewer, text_sink& sink, forwarding& forwards) {
  follow_run run(options, limits, stop, viewer, sink, forwards);
  return run.run();
}

}  // namespace quorrel_view
