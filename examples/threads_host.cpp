// threads_host.cpp: several threads write through several loggers at once.
// Every call is safe from any thread and needs no lock of the host's: each line
// arrives whole, and the lines of one thread keep their order.
#include <windows.h>

#include <cstdio>
#include <memory>

#include "quorrel.h"

namespace {

constexpr int thread_count = 4;
constexpr int lines_per_thread = 5;

// One worker: its own logger, a few lines, then done.
DWORD WINAPI log_lines(void* argument) {
  const int index = *static_cast<const int*>(argument);
  char name[32];
  std::snprintf(name, sizeof name, "worker.%d", index);
  logger* own = zov_get_logger(name);  // any thread may make a logger
  for (int line = 1; line <= lines_per_thread; ++line)
    zov_write_log(own, ZOV_INFO, "line %d of thread %d", line, index);
  return 0;
}

// A started thread, joined and closed when it goes out of scope.
class worker_thread {
 public:
  explicit worker_thread(int* index)
      : handle_(CreateThread(nullptr, 0, log_lines, index, 0, nullptr)) {}
  worker_thread(const worker_thread&) = delete;
  worker_thread& operator=(const worker_thread&) = delete;
  ~worker_thread() {
    if (handle_) {
      WaitForSingleObject(handle_, INFINITE);
      CloseHandle(handle_);
    }
  }
  bool started() const { return handle_ != nullptr; }

 private:
  HANDLE handle_;
};

}  // namespace

int main() {
  // Loggers made from now on copy the root's thresholds: show INFO on the console.
  zov_set_logger_level(zov_get_logger(nullptr), ZOV_OUTPUT_CONSOLE, ZOV_INFO);

  int indexes[thread_count];
  int started = 0;
  {
    std::unique_ptr<worker_thread> threads[thread_count];
    for (int i = 0; i < thread_count; ++i) {
      indexes[i] = i + 1;
      threads[i] = std::make_unique<worker_thread>(&indexes[i]);
      if (threads[i]->started()) ++started;
    }
  }  // each worker_thread joins its thread here
  std::printf("threads_host: %d threads wrote %d lines each\n", started, lines_per_thread);
  return started == thread_count ? 0 : 1;
}
