// The viewer's command line: options, their checks and the help text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "forward_queue.h"
#include "forward_target.h"
#include "string_filter.h"

namespace quorrel_view {

enum class view_mode { debuggee, listen };
enum class colour_choice { automatic, always, never };

struct view_options {
  view_mode mode = view_mode::debuggee;
  std::vector<std::string> program;  // debuggee mode: the program and its arguments
  // The index of program[0] among the arguments parsed: the Windows part takes
  // the program's own UTF-16 arguments from argv[program_at + 1] on.
  std::size_t program_at = 0;
  bool children = false;             // debuggee mode: follow child processes too
  std::uint32_t for_seconds = 0;     // listen mode: end after this long; 0: on Ctrl+C only
  std::uint64_t count = 0;           // listen mode: end after this many strings shown; 0: no limit
  filter_options filter;
  colour_choice colour = colour_choice::automatic;
  bool json = false;
  std::string output_file;           // the viewer's lines go here instead of standard output
  std::vector<forward_target> forward;  // --forward: collectors that get every string shown
  int facility = 1;                  // --facility: syslog facility of forwarded strings (user)
  std::size_t queue = default_forward_queue;  // --queue: strings waiting per collector
  bool stats = false;                // a summary on standard error at the end
  bool help = false;
};

struct parse_result {
  view_options options;
  std::string error;  // one line, no ending; empty when the arguments are good
};

// Parses the arguments after the program name (UTF-8).
parse_result parse_arguments(const std::vector<std::string>& arguments);

// A level for --level: 1..5 or fatal/error/warn/info/debug in any case; -1 otherwise.
int parse_level(const std::string& text);

// The --help text, at most 24 lines of at most 79 columns, LF endings.
const char* help_text();

}  // namespace quorrel_view
