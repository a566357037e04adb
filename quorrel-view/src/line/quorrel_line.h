// Reading one debugger-channel string: is it a quorrel line, and if so what
// are its stamp, level, logger and message.
#pragma once

#include <cstddef>
#include <string_view>

namespace quorrel_view {

// Levels as quorrel numbers them; `unknown_level` stands for a line printed
// as "UNKNOWN", whose number (0, negative, or above 5) the line does not tell.
constexpr int unknown_level = 0;
constexpr int fatal_level = 1;
constexpr int debug_level = 5;

struct parsed_string {
  std::string_view text;     // the string without its line ending (CR LF, LF or CR)
  bool is_quorrel = false;   // the rest is meaningful only when this is true
  std::string_view stamp;    // "YYYYMMDD hh:mm:ss", wider when a clock field is
  int level = unknown_level; // 1..5, or unknown_level
  std::string_view level_name;
  std::string_view logger;
  std::string_view message;
  bool cut = false;          // no line ending: the sender or the channel cut the line
  // Known to hold printable ASCII only (no line feed, nothing to escape), by
  // a reader that scanned it anyway; false: not known.
  bool printable = false;
};

// Parses "YYYYMMDD hh:mm:ss LEVEL [name] -- message" followed by CR LF, as
// output/line_shape.h (the library's own definition) has it: the stamp 17
// bytes, or wider when a clock field outgrows its width.
//
// The logger name ends at the FIRST "] -- " after the opening bracket. The
// library prints the name unchanged, so a name holding "] -- " makes a line
// that reads two ways; the first separator is the reading a person expects
// (messages quote other text far more often than logger names hold
// separators), and it is the only reading that a cut at the end of the line
// cannot change: the name stays the same however much of the message arrives.
//
// A string whose header is incomplete (cut before "] -- ") is not a quorrel
// line. The views point into `text`, which must outlive the result.
parsed_string parse_debug_string(std::string_view text);

// Where the fields of a quorrel line lie, counted from its start: a reader
// that reads a line's header before it knows where the string ends keeps
// these, so that the string is not read again.
struct header_offsets {
  int level = unknown_level;
  std::size_t stamp_end = 0, level_name_end = 0, logger_start = 0, logger_end = 0,
              message_start = 0;
};

// Reads the header at the start of text (without its line ending) as
// parse_debug_string does; false when text is no quorrel line. The usual
// header ("YYYYMMDD hh:mm:ss" and a short name) is read by a quicker path
// than the general rules, which read_any_header follows alone.
// first_bracket, when the caller found it scanning the line anyway: the first
// ']' in text at or after usual_logger_start (npos: not known).
bool read_header(std::string_view text, header_offsets& header,
                 std::size_t first_bracket = std::string_view::npos);
// Where the logger name of a usual header starts at the earliest: after
// "YYYYMMDD hh:mm:ss INFO [".
constexpr std::size_t usual_logger_start = 24;
bool read_any_header(std::string_view text, header_offsets& header);

// The header of a parsed quorrel line, to set its fields again later.
header_offsets offsets_of(const parsed_string& quorrel_line);

// Sets the fields of a quorrel line whose header read_header read from its
// text (parsed.text).
void fill_fields(parsed_string& parsed, const header_offsets& header);

// Sets parsed to what parse_debug_string(text) gives for a string whose
// first line is a quorrel line with this header.
void parse_with_header(std::string_view text, const header_offsets& header, parsed_string& parsed);

// The level for a name ("FATAL".."DEBUG", "UNKNOWN" gives unknown_level), or
// -1 for any other text. Case-sensitive, as the library prints them.
int level_from_name(std::string_view name);

}  // namespace quorrel_view
