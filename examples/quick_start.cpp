#include <quorrel.h>
#include <windows.h>

// CreateThread rather than std::thread, which Debian's default mingw-w64 g++
// (the win32 thread model) lacks: this builds with every Windows C++ compiler.
static DWORD WINAPI work(void* log) {
  zov_write_log(static_cast<logger*>(log), ZOV_INFO, "from the worker thread");
  return 0;
}

int main() {
  // Loggers made from now on copy the root's thresholds: show INFO on the console.
  zov_set_logger_level(zov_get_logger(nullptr), ZOV_OUTPUT_CONSOLE, ZOV_INFO);
  logger* worker = zov_get_logger("app.worker");
  HANDLE thread = CreateThread(nullptr, 0, work, worker, 0, nullptr);
  zov_write_log(zov_get_logger("app"), ZOV_WARN, "from main");  // lines never mix
  if (thread == nullptr) return 1;
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  return 0;
}
