// What the system-wide monitor (listen mode) needs from the command line.
#pragma once

#include <cstdint>

namespace quorrel_view {

struct listen_options {
  std::uint32_t for_seconds = 0;  // end after this long; 0: on Ctrl+C only
  std::uint64_t count = 0;        // end after this many strings shown; 0: no limit
};

}  // namespace quorrel_view
