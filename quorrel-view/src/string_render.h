// Turning one received string into the viewer's output: a text line, coloured
// by level when asked, or one JSON object.
#pragma once

#include <cstdint>
#include <string>

#include "quorrel_line.h"

namespace quorrel_view {

// The viewer's local time when a string arrived.
struct arrival_time {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
};

struct render_options {
  bool json = false;
  bool colour = false;    // ANSI colours by level (text only)
  bool show_pid = false;  // "[pid] " before each text line (JSON always has "pid")
};

// Appends the rendering of one string to out, with its line ending.
//
// Text: the string as sent without its line ending, then CR LF. Line feeds
// inside (a CR LF or a lone LF) stay line breaks; other control bytes and DEL
// are shown as \xNN so that no string can steer the terminal; a quorrel line
// is coloured whole by its level.
//
// JSON, one object and LF per string: a quorrel line gives
//   {"time","level","level_name","logger","message","pid"}
// with "time" from the line's own stamp ("2024-01-05T13:07:09") and "level"
// null for UNKNOWN; any other string gives {"time","pid","raw"} with the
// arrival time to the millisecond.
void render_string(std::string& out, const parsed_string& parsed, std::uint32_t pid,
                   const arrival_time& arrived, const render_options& options);

}  // namespace quorrel_view
