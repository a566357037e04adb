// What the process holds in memory, for figures of bytes per object: on Windows
// its private bytes and working set, natively the heap in use and the resident set.
#pragma once

#if defined(_WIN32)
#include <windows.h>
#include <psapi.h>
#else
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#endif

namespace bench {

struct memory_figure {
  const char* label;
  double bytes;
};

struct memory_use {
  memory_figure figures[2];
};

inline memory_use memory_now() {
#if defined(_WIN32)
  // PagefileUsage is the commit charge, the process's private bytes; Windows
  // copies it into PrivateUsage, which Wine leaves at 0.
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  return {{{"private bytes", static_cast<double>(counters.PagefileUsage)},
           {"working set", static_cast<double>(counters.WorkingSetSize)}}};
#else
  struct mallinfo2 heap = mallinfo2();
  long pages = 0, resident = 0;
  if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return {{{"heap in use", static_cast<double>(heap.uordblks + heap.hblkhd)},
           {"resident set", static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE))}}};
#endif
}

// Bytes per object between two readings, figure by figure.
inline memory_use per_object(const memory_use& before, const memory_use& after, double objects) {
  memory_use result = after;
  for (int i = 0; i < 2; ++i)
    result.figures[i].bytes = (after.figures[i].bytes - before.figures[i].bytes) / objects;
  return result;
}

}  // namespace bench
