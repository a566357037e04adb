// Splitting the bytes of a log file into its strings. The library ends each
// line with CR LF and writes it with one call, so a string is a quorrel line
// and every line after it, up to the next quorrel line, that does not start
// with a quorrel header: those are the lines of a message that held CR LF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "line/quorrel_line.h"

namespace quorrel_view {

// One string of a file: its bytes with their final CR LF, when they have one.
struct file_record {
  std::string_view text;  // valid until the splitter is next changed
  std::uint64_t end = 0;  // the offset in the file just after it
  // parse_debug_string(text), read while the splitter looked for the string's
  // end; printable when the splitter saw it.
  parsed_string parsed;
};

class record_splitter {
 public:
  // The longest string kept whole; quorrel's longest line is 8391 bytes, so
  // only a file of other text has longer ones, and they come in pieces.
  static constexpr std::size_t longest_record = 64 * 1024;

  // Starts over at offset, with nothing held (a file read from there).
  void restart(std::uint64_t offset);

  // Appends bytes that follow those appended so far.
  void append(std::string_view bytes);
  // The same without a copy: room for n more bytes, then how many came.
  char* room(std::size_t n);
  void appended(std::size_t n);

  // The next whole string, if one is known to be whole. A string ends with a
  // CR LF that the start of a quorrel line follows; with at_end (the bytes
  // appended reach the file's end for now) also with a CR LF at that end,
  // since the writer puts a whole line in one write.
  bool next(file_record& record, bool at_end);

  // The bytes held after the last string taken: a line without CR LF, cut by
  // a crash or a write still under way. Takes them as a string of their own.
  bool take_rest(file_record& record);

  // The offset just after the last string taken.
  std::uint64_t taken_up_to() const { return base_ + start_; }
  // The offset just after the bytes appended.
  std::uint64_t appended_up_to() const { return base_ + filled_; }
  bool holds_bytes() const { return start_ < filled_; }

 private:
  bool take(std::size_t end, bool printable, file_record& record);
  // Where the line that starts at from ends: the CR of its CR LF, npos when
  // none is held yet; printable: every byte before it is printable ASCII;
  // bracket: its first ']' from usual_logger_start on, when the same scan
  // found it (npos otherwise).
  std::size_t line_end(std::size_t from, bool& printable, std::size_t& bracket) const;

  std::string bytes_;       // its first filled_ bytes hold what was appended
  std::size_t filled_ = 0;
  std::size_t start_ = 0;  // the first byte not yet taken
  std::uint64_t base_ = 0;  // the file offset of bytes_[0]
  // What is known of the line at start_ from looking ahead: where its CR LF
  // is (npos: not known), whether it is printable, and its quorrel header.
  std::size_t first_end_ = std::string_view::npos;
  bool first_printable_ = false;
  bool first_header_known_ = false;
  header_offsets first_header_;
};

// True when a line (from its start, through at least its header) opens a
// quorrel line.
bool starts_quorrel_line(std::string_view line);

}  // namespace quorrel_view
