// When the viewer received a string: its own local clock, to the millisecond.
#pragma once

namespace quorrel_view {

struct arrival_time {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
};

}  // namespace quorrel_view
