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

// Takes the input's next string as its head; false at its end. The head
// points into the input's own buffer, which only its next advance changes.
bool log_merge::advance(input& in) {
  while (!in.splitter.next(in.head, in.ended)) {
    if (in.ended) {
      if (!in.splitter.take_rest(in.head)) return false;
      break;
    }
    long long got = in.file->read(in.read_at, in.splitter.room(read_size), read_size);
    if (got <= 0) {
      in.splitter.appended(0);
      in.ended = true;
      in.failed = got < 0;
      continue;
    }
    in.read_at += static_cast<std::uint64_t>(got);
    in.splitter.appended(static_cast<std::size_t>(got));
  }
  // One file needs no times: its order is its own.
  stamp_time time;
  if (inputs_.size() > 1 && stamp_time_of(in.head.parsed, time)) in.time = time;
  return true;
}

bool log_merge::next(merged_string& string) {
  if (!started_) {
    for (input& in : inputs_) in.has_head = advance(in);
    started_ = true;
  } else if (last_ < inputs_.size()) {
    inputs_[last_].has_head = advance(inputs_[last_]);
  }
  std::size_t best = inputs_.size();
  for (std::size_t i = 0; i < inputs_.size(); ++i) {
    if (inputs_[i].has_head && (best == inputs_.size() || inputs_[i].time < inputs_[best].time))
      best = i;
  }
  last_ = best;
  if (best == inputs_.size()) return false;
  string.text = inputs_[best].head.text;
  string.parsed = &inputs_[best].head.parsed;
  string.file = best;
  return true;
}

}  // namespace quorrel_view
