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

bool record_splitter::take(std::size_t end, file_record& record) {
  record.text = std::string_view(bytes_.data() + start_, end - start_);
  record.end = base_ + end;
  record.parsed_known = first_header_known_;
  if (first_header_known_) record.parsed = parse_with_header(record.text, first_header_);
  start_ = end;
  first_end_ = std::string_view::npos;
  first_header_known_ = false;
  return true;
}

bool record_splitter::next(file_record& record, bool at_end) {
  std::string_view all(bytes_.data(), filled_);
  std::size_t line_end =
      first_end_ != std::string_view::npos ? first_end_ : find_text(all, "\r\n", start_);
  while (line_end != std::string_view::npos) {
    std::size_t after = line_end + 2;
    if (after - start_ > longest_record) return take(after, record);
    if (after == all.size()) return at_end && take(after, record);
    // Is the following line a quorrel line or a continuation of this one?
    std::size_t following_end = find_text(all, "\r\n", after);
    if (following_end == std::string_view::npos) {
      // Not yet known; at the end for now, the line so far counts as a new
      // one, which it nearly always is.
      if (at_end || all.size() - start_ > longest_record) return take(after, record);
      return false;
    }
    parsed_string following = parse_debug_string(all.substr(after, following_end + 2 - after));
    if (following.is_quorrel) {
      take(after, record);
      // The next string starts with this line: neither its end nor its
      // header needs finding again.
      first_end_ = following_end;
      first_header_known_ = true;
      first_header_ = offsets_of(following);
      return true;
    }
    line_end = following_end;
  }
  if (all.size() - start_ > longest_record) return take(start_ + longest_record, record);
  return false;
}

bool record_splitter::take_rest(file_record& record) {
  if (!holds_bytes()) return false;
  return take(filled_, record);
}

}  // namespace quorrel_view
