// Where the viewer sends each string that its filters admit, besides showing
// it: the collectors of --forward.
#pragma once

#include <cstdint>
#include <string_view>

#include "line/quorrel_line.h"
#include "line/arrival_time.h"

namespace quorrel_view {

class string_forward {
 public:
  virtual ~string_forward() = default;
  // Called on the receiving thread; must not wait for any collector.
  virtual void forward(const parsed_string& parsed, std::uint32_t pid,
                       const arrival_time& arrived) = 0;

  // A string read from a log file of program (from the file's name): the
  // message carries that name and no process id. Same thread rule.
  virtual void forward_file_string(const parsed_string& parsed, std::string_view program,
                                   const arrival_time& read_at) = 0;

  // How many of the strings forwarded so far are settled: every collector
  // has sent them or counted them as lost. Strings settle in the order they
  // were forwarded, so this many from the first are. Never waits.
  virtual std::uint64_t settled() = 0;
};

}  // namespace quorrel_view
