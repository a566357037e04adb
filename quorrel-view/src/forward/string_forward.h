// Where the viewer sends each string that its filters admit, besides showing
// it: the collectors of --forward.
#pragma once

#include <cstdint>

#include "line/quorrel_line.h"
#include "line/arrival_time.h"

namespace quorrel_view {

class string_forward {
 public:
  virtual ~string_forward() = default;
  // Called on the receiving thread; must not wait for any collector.
  virtual void forward(const parsed_string& parsed, std::uint32_t pid,
                       const arrival_time& arrived) = 0;
};

}  // namespace quorrel_view
