// What the benchmark measured, row by row, and the report printed from it: the
// table, its notes and the goals set for the library.
#pragma once

#include <vector>

#include "measure.h"
#include "registry_rows.h"

namespace side_by_side {

// The rows of one thread count.
struct thread_rows {
  int threads;
  contender *limit, *quorrel, *spdlog;
};

struct measured_rows {
  // One thread writing file lines.
  contender *limit, *hand_written, *file_only, *file_and_stdout, *root, *spdlog,
      *spdlog_buffered, *fprintf_flush;
  // The rejected message.
  contender *empty_call, *rejected, *spdlog_rejected;
  // Threads: one entry per count, the first with one thread; and the lock
  // hand-off of the limit loop with a spin count.
  std::vector<thread_rows> threads;
  int spin_threads;
  contender* spin;
  std::vector<registry_size_figure> registry;  // 10, 10,000, 1,000,000 loggers
  std::vector<contender*> steps;
};

// Prints the table, its notes and the goals to standard output.
void print_report(const measured_rows& rows);

}  // namespace side_by_side
