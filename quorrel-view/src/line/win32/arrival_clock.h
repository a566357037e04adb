// The viewer's clock for arrival times.
#pragma once

#include "line/arrival_time.h"

namespace quorrel_view {

// The local time now, to the millisecond.
arrival_time local_time_now();

}  // namespace quorrel_view
