// Listen mode: the system-wide monitor of the debugger output channel. A
// program without a debugger hands each string over through the shared
// section DBWIN_BUFFER (the sender's process id, then the string): it waits
// for DBWIN_BUFFER_READY, fills the section and sets DBWIN_DATA_READY. Only
// one monitor can own the two events.
#include <windows.h>

#include <cstring>

#include "sources/monitor/win32/dbwin_monitor.h"

#include "line/win32/arrival_clock.h"
#include "win32/error_report.h"
#include "win32/owned_handle.h"

namespace quorrel_view {
namespace {

constexpr DWORD section_size = 4096;
constexpr std::size_t max_string = section_size - sizeof(DWORD);

HANDLE stop_requested = nullptr;  // set by Ctrl+C

BOOL WINAPI request_stop(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
  SetEvent(stop_requested);
  return TRUE;
}

class mapped_view {
 public:
  explicit mapped_view(void* view) : view_(view) {}
  ~mapped_view() {
    if (view_ != nullptr) UnmapViewOfFile(view_);
  }
  mapped_view(const mapped_view&) = delete;
  mapped_view& operator=(const mapped_view&) = delete;
  char* get() const { return static_cast<char*>(view_); }

 private:
  void* view_;
};

// Creates a named event that no other monitor holds; null when it cannot.
HANDLE create_own_event(const wchar_t* name, bool& taken) {
  HANDLE event = CreateEventW(/*security=*/nullptr, /*manual_reset=*/FALSE,
                              /*initial_state=*/FALSE, name);
  taken = event != nullptr && GetLastError() == ERROR_ALREADY_EXISTS;
  return event;
}

// Says why the channel could not be owned; the exit code of that case.
int refuse(bool taken) {
  if (taken) {
    report_error("another monitor of the debugger output channel is running (DBWIN_BUFFER_READY "
                 "exists); only one can listen at a time");
  } else {
    report_error("cannot set up the debugger output channel (error " +
                 std::to_string(GetLastError()) + ")");
  }
  return 1;
}

}  // namespace

int run_listen(const listen_options& options, string_viewer& viewer, text_sink& sink) {
  bool taken = false;
  owned_handle buffer_ready(create_own_event(L"DBWIN_BUFFER_READY", taken));
  if (buffer_ready.get() == nullptr || taken) return refuse(taken);
  owned_handle data_ready(create_own_event(L"DBWIN_DATA_READY", taken));
  if (data_ready.get() == nullptr || taken) return refuse(taken);
  owned_handle section(CreateFileMappingW(INVALID_HANDLE_VALUE, /*security=*/nullptr,
                                          PAGE_READWRITE, /*size_high=*/0, section_size,
                                          L"DBWIN_BUFFER"));
  if (section.get() == nullptr) return refuse(false);
  mapped_view view(
      MapViewOfFile(section.get(), FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, section_size));
  if (view.get() == nullptr) return refuse(false);

  owned_handle stop(CreateEventW(/*security=*/nullptr, /*manual_reset=*/TRUE, FALSE, nullptr));
  stop_requested = stop.get();
  SetConsoleCtrlHandler(request_stop, /*add=*/TRUE);
  report_error("listening on the debugger output channel; Ctrl+C ends");

  const ULONGLONG deadline = GetTickCount64() + ULONGLONG{options.for_seconds} * 1000;
  HANDLE waits[] = {data_ready.get(), stop.get()};
  char text[max_string];
  std::string out;
  SetEvent(buffer_ready.get());
  for (;;) {
    DWORD timeout = INFINITE;
    if (options.for_seconds != 0) {
      ULONGLONG now = GetTickCount64();
      if (now >= deadline) break;
      timeout = static_cast<DWORD>(deadline - now);
    }
    if (WaitForMultipleObjects(2, waits, /*wait_all=*/FALSE, timeout) != WAIT_OBJECT_0) break;
    // Copy the string out and free the section at once: the sender waits.
    // The process id is cleared behind it: a writer that signals data ready
    // without writing leaves id 0 (no process's), not the last string again.
    DWORD pid = 0;
    std::memcpy(&pid, view.get(), sizeof pid);
    std::size_t length = strnlen(view.get() + sizeof pid, max_string);
    std::memcpy(text, view.get() + sizeof pid, length);
    std::memset(view.get(), 0, sizeof pid + 1);
    SetEvent(buffer_ready.get());
    if (pid == 0) continue;

    out.clear();
    if (viewer.receive(std::string_view(text, length), pid, local_time_now(), out)) {
      // A reader that went away (quorrel-view --listen | head) ends the monitor.
      if (!sink.write(out)) break;
      if (options.count != 0 && viewer.shown() >= options.count) break;
    }
  }
  SetConsoleCtrlHandler(request_stop, /*add=*/FALSE);
  return 0;
}

}  // namespace quorrel_view
