// Strings out of a log file's bytes.
#include "sources/files/record_splitter.h"

#include <cstring>

#include "line/byte_search.h"
#include "line/quorrel_line.h"

namespace quorrel_view {

bool starts_quorrel_line(std::string_view line) { return parse_debug_string(line).is_quorrel; }

void record_splitter::restart(std::uint64_t offset) {
  filled_ = 0;
  start_ = 0;
  base_ = offset;
  first_end_ = std::string_view::npos;
  first_printable_ = false;
  first_header_known_ = false;
}

void record_splitter::append(std::string_view bytes) {
  bytes.copy(room(bytes.size()), bytes.size());
  appended(bytes.size());
}

char* record_splitter::room(std::size_t n) {
  // What was taken is dropped once it is most of the buffer.
  if (start_ > 0 && start_ >= filled_ / 2) {
    std::memmove(bytes_.data(), bytes_.data() + start_, filled_ - start_);
    filled_ -= start_;
    base_ += start_;
    if (first_end_ != std::string_view::npos) first_end_ -= start_;
    start_ = 0;
  }
  if (bytes_.size() < filled_ + n) bytes_.resize(filled_ + n);
  return bytes_.data() + filled_;
}

void record_splitter::appended(std::size_t n) { filled_ += n; }

std::size_t record_splitter::line_end(std::size_t from, bool& printable,
                                      std::size_t& bracket) const {
  std::string_view all(bytes_.data(), filled_);
  // One scan finds the CR LF of a printable line, that it is printable, and
  // the end of its logger name.
  std::size_t at = from + printable_ascii_run(all, from, from + usual_logger_start, bracket);
  if (bracket != std::string_view::npos) bracket -= from;
  printable = at + 1 < all.size() && all[at] == '\r' && all[at + 1] == '\n';
  return printable ? at : find_text(all, "\r\n", at);
}

bool record_splitter::take(std::size_t end, bool printable, file_record& record) {
  record.text = std::string_view(bytes_.data() + start_, end - start_);
  record.end = base_ + end;
  if (first_header_known_) {
    parse_with_header(record.text, first_header_, record.parsed);
  } else {
    record.parsed = parse_debug_string(record.text);
  }
  record.parsed.printable = printable;
  start_ = end;
  first_end_ = std::string_view::npos;
  first_header_known_ = false;
  return true;
}

bool record_splitter::next(file_record& record, bool at_end) {
  std::string_view all(bytes_.data(), filled_);
  bool printable = first_printable_;
  std::size_t bracket = std::string_view::npos;
  std::size_t line_end_at =
      first_end_ != std::string_view::npos ? first_end_ : line_end(start_, printable, bracket);
  // Printable so far and still one line: the string is printable.
  bool one_line = true;
  while (line_end_at != std::string_view::npos) {
    std::size_t after = line_end_at + 2;
    bool whole_line = one_line && printable;
    if (after - start_ > longest_record) return take(after, whole_line, record);
    if (after == all.size()) {
      if (at_end) return take(after, whole_line, record);
      break;
    }
    // Is the following line a quorrel line or a continuation of this one?
    bool following_printable = false;
    std::size_t following_end = line_end(after, following_printable, bracket);
    if (following_end == std::string_view::npos) {
      // Not yet known; at the end for now, the line so far counts as a new
      // one, which it nearly always is.
      if (at_end || all.size() - start_ > longest_record) return take(after, whole_line, record);
      break;
    }
    header_offsets following;
    if (read_header(all.substr(after, following_end - after), following, bracket)) {
      take(after, whole_line, record);
      // The next string starts with this line: neither its end nor its
      // header needs finding again.
      first_end_ = following_end;
      first_printable_ = following_printable;
      first_header_known_ = true;
      first_header_ = following;
      return true;
    }
    one_line = false;
    line_end_at = following_end;
  }
  if (all.size() - start_ > longest_record) return take(start_ + longest_record, false, record);
  // Waiting for more bytes: the first line's end is kept, so that it is not
  // looked for again.
  if (one_line && line_end_at != std::string_view::npos) {
    first_end_ = line_end_at;
    first_printable_ = printable;
  }
  return false;
}

bool record_splitter::take_rest(file_record& record) {
  if (!holds_bytes()) return false;
  return take(filled_, false, record);
}

}  // namespace quorrel_view
