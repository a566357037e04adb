// The viewer's clock for arrival times: the system's local time.
#include "line/win32/arrival_clock.h"

#include <windows.h>

namespace quorrel_view {

arrival_time local_time_now() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds};
}

}  // namespace quorrel_view
