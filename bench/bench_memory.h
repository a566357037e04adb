// What the process holds in memory, for figures of bytes per object: its
// private bytes and its working set.
#pragma once

#include <windows.h>
#include <psapi.h>

namespace bench {

struct memory_figure {
  const char* label;
  double bytes;
};

struct memory_use {
  memory_figure figures[2];
};

inline memory_use memory_now() {
  // PagefileUsage is the commit charge, the process's private bytes; Windows
  // copies it into PrivateUsage, which Wine leaves at 0.
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  return {{{"private bytes", static_cast<double>(counters.PagefileUsage)},
           {"working set", static_cast<double>(counters.WorkingSetSize)}}};
}

}  // namespace bench
