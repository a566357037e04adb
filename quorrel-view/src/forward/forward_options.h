// What forwarding needs from the command line: where, how many may wait, and
// the facility of the messages.
#pragma once

#include <cstddef>
#include <vector>

#include "forward/forward_queue.h"
#include "forward/forward_target.h"

namespace quorrel_view {

struct forward_options {
  std::vector<forward_target> targets;  // --forward: collectors that get every string shown
  int facility = 1;                     // --facility: syslog facility (user)
  std::size_t queue = default_forward_queue;  // --queue: strings waiting per collector
};

}  // namespace quorrel_view
