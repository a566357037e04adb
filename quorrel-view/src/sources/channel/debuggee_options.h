// What the debuggee source needs from the command line.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace quorrel_view {

struct debuggee_options {
  std::vector<std::string> program;  // the program and its arguments
  // The index of program[0] among the arguments parsed: the Windows part takes
  // the program's own UTF-16 arguments from argv[program_at + 1] on.
  std::size_t program_at = 0;
  bool children = false;  // follow child processes too
};

}  // namespace quorrel_view
