// Merging log files by time.
#include "sources/files/log_merge.h"

#include "line/decimal_text.h"
#include "line/quorrel_line.h"
#include "output/line_shape.h"

namespace quorrel_view {
namespace {

constexpr std::size_t read_size = 1024 * 1024;

}  // namespace

bool stamp_time_of(std::string_view text, stamp_time& time) {
  return stamp_time_of(parse_debug_string(text), time);
}

bool stamp_time_of(const parsed_string& parsed, stamp_time& time) {
  if (!parsed.is_quorrel) return false;
  quorrel::line_shape::stamp_reading fields = quorrel::line_shape::read_stamp(parsed.stamp);
  time = {number_of(fields.year),  number_of(fields.month),  number_of(fields.day),
          number_of(fields.hour), number_of(fields.minute), number_of(fields.second)};
  return true;
}

void log_merge::add(std::unique_ptr<readable_file> file, const stamp_time& opened) {
  input in;
  in.file = std::move(file);
  in.time = opened;
  inputs_.push_back(std::move(in));
}

// Takes the input's next string as its head, if the bytes held have one.
// The head points into the input's own buffer, which only a read changes.
log_merge::advanced log_merge::advance(input& in) {
  if (!in.splitter.next(in.head, in.ended)) {
    if (!in.ended) return advanced::needs_bytes;
    if (!in.splitter.take_rest(in.head)) return advanced::ended;
  }
  // One file needs no times: its order is its own.
  stamp_time time;
  if (inputs_.size() > 1 && stamp_time_of(in.head.parsed, time)) in.time = time;
  return advanced::head;
}

void log_merge::read(input& in) {
  long long got = in.file->read(in.read_at, in.splitter.room(read_size), read_size);
  if (got <= 0) {
    in.splitter.appended(0);
    in.ended = true;
    in.failed = got < 0;
    return;
  }
  in.read_at += static_cast<std::uint64_t>(got);
  in.splitter.appended(static_cast<std::size_t>(got));
}

merge_step log_merge::step(merged_string& string) {
  if (!started_) {
    // Nothing is handed out yet: each file reads until it has a head.
    for (input& in : inputs_) {
      advanced got;
      while ((got = advance(in)) == advanced::needs_bytes) read(in);
      in.has_head = got == advanced::head;
    }
    started_ = true;
  } else if (last_ < inputs_.size()) {
    input& in = inputs_[last_];
    if (in.read_due) {
      read(in);
      in.read_due = false;
    }
    advanced got = advance(in);
    if (got == advanced::needs_bytes) {
      in.read_due = true;
      return merge_step::reading;
    }
    in.has_head = got == advanced::head;
  }
  std::size_t best = inputs_.size();
  for (std::size_t i = 0; i < inputs_.size(); ++i) {
    if (inputs_[i].has_head && (best == inputs_.size() || inputs_[i].time < inputs_[best].time))
      best = i;
  }
  last_ = best;
  if (best == inputs_.size()) return merge_step::end;
  string.text = inputs_[best].head.text;
  string.parsed = &inputs_[best].head.parsed;
  string.file = best;
  return merge_step::string;
}

}  // namespace quorrel_view
