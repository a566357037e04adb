// Turning one received string into the viewer's output: a text line, coloured
// by level when asked, or one JSON object.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "line/arrival_time.h"
#include "line/quorrel_line.h"

namespace quorrel_view {

struct render_options {
  bool json = false;
  bool colour = false;    // ANSI colours by level (text only)
  bool show_pid = false;  // "[pid] " before each text line (JSON always has "pid")
  // "[program] " before each text line of a log file's string (JSON always
  // has "program"): several programs' files are shown together.
  bool show_program = false;
};

// The start of the second and every later line of a string, after the
// string's "[pid] " when there is one. A string's first line never starts
// with it: a leading '|' is shown as \x7c.
inline constexpr std::string_view continuation_mark = "| ";

// Appends the rendering of one string to out, with its line ending.
//
// Text: the string as sent without its line ending, then CR LF. Line feeds
// inside (a CR LF or a lone LF) stay line breaks, and each line after the
// first starts with the prefix and continuation_mark, so that no string can
// pass for another line. Nothing that a terminal interprets is shown raw:
// control bytes and DEL as \xNN; bytes 0x80-0x9F that are not part of valid
// UTF-8 as \xNN (0xA0-0xFF pass: printable in every 8-bit code page); the
// hidden characters of unicode_text.h (C1 controls, bidirectional controls,
// zero-width and other format characters, line and paragraph separators) as
// \uNNNN, or \UNNNNNNNN above U+FFFF. A quorrel line is coloured by its level.
//
// JSON, one object and LF per string: a quorrel line gives
//   {"time","level","level_name","logger","message","pid"}
// with "time" from the line's own stamp ("2024-01-05T13:07:09") and "level"
// null for UNKNOWN; any other string gives {"time","pid","raw"} with the
// arrival time to the millisecond. Values are exact (json_text.h).
void render_string(std::string& out, const parsed_string& parsed, std::uint32_t pid,
                   const arrival_time& arrived, const render_options& options);

// The same for a string read from a log file of program (from the file's
// name; no pid is known). JSON has "program" in place of "pid", and a
// string without a stamp has the time it was read. A string that its file
// ends without CR LF (a crash, a write cut short) is marked cut, text
// " [cut: unterminated]" after its last line and JSON "cut":"unterminated";
// a quorrel line that reaches the library's length bound (a message of 8191
// bytes, or 8389 bytes before the CR LF) is marked "clipped" the same way.
void render_file_string(std::string& out, const parsed_string& parsed, std::string_view program,
                        const arrival_time& read_at, const render_options& options);

// True when render_file_string shows the string as its text and CR LF, no
// more and no less: one printable line (parsed.printable), nothing to mark.
bool file_string_shows_as_is(const parsed_string& parsed, const render_options& options);

}  // namespace quorrel_view
