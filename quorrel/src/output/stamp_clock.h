// The clock of line stamps: the local time to the second, read from the cheap
// UTC clock, with the conversion to local fields and their digits made only
// when the UTC second changes (together they cost more than the rest of a line's
// header).
//
// A stamp only shows whole seconds, and the zone's offset is a whole number of
// minutes, so within one UTC second every line gets the fields of its first
// line. The conversion of each new second applies the offset of that moment: a
// change of daylight saving time, which falls on a whole second, shows from its
// first line on; a change of zone made at some moment inside a second shows
// from the next second on, as it does in GetLocalTime under Wine, whose own
// offset is recomputed once per second.
#pragma once

#include "output/line_format.h"
#include "platform/platform.h"

namespace quorrel {

class stamp_clock {
 public:
  // The stamp of this moment. Not thread-safe: read under the lock that orders
  // the lines, so that stamps follow the order of sending.
  std::string_view now() noexcept {
    platform::system_time moment = platform::read_system_time();
    // Compared, not divided: a 64-bit division is a library call in 32 bits. A
    // moment before the second's start (the clock stepped back) is outside it.
    if (!stamped_ || moment < second_start_ ||
        moment - second_start_ >= platform::system_time_per_second) {
      stamp_ = line_stamp(platform::local_time_of(moment));
      second_start_ = moment - moment % platform::system_time_per_second;
      stamped_ = true;
    }
    return stamp_.text();
  }
  // The stamp that now() gave last, without reading the clock.
  std::string_view last() const noexcept { return stamp_.text(); }

 private:
  bool stamped_ = false;
  platform::system_time second_start_ = 0;  // the start of the UTC second of stamp_
  line_stamp stamp_;
};

}  // namespace quorrel
