// The viewer runs: processes started, strings counted, figures read back.
#include "viewer_runs.h"

#include <winsock2.h>  // before windows.h

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "flood_host.h"

namespace side_by_side {
namespace {

// Runs the flood host alone, under a minimal debugger or monitor, or under quorrel-view, and reads
// back what each line cost the writer. Each of these runs builds its command lines from the setup,
// waits for the processes and ends in finish, which picks up the figure that the flood host left.
// Where a viewer takes part, the lines received are counted in its output file once that file is
// closed. A separate run points quorrel-view at a local listener that resets connections, and
// takes the processor time from the viewer's standard error. The runs share file names and the
// system's DBWIN objects, so they must go one at a time.
constexpr DWORD run_timeout_ms = 600'000;
constexpr DWORD monitor_start_timeout_ms = 20'000;
constexpr const char* flood_mark = " served in ";  // in every flood line, once

// A process handle and its first thread's, closed at the end of a scope.
class child_process {
 public:
  // Starts command (a whole command line); flags such as DEBUG_ONLY_THIS_PROCESS.
  // With errors_file, the child's standard error goes to that file.
  child_process(std::wstring command, DWORD flags, const std::wstring& errors_file = L"") {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    HANDLE errors = INVALID_HANDLE_VALUE;
    if (!errors_file.empty()) {
      // The TRUE makes the file handle inheritable; without it the child could not use it as its
      // standard error.
      SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
      errors = CreateFileW(errors_file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
      // With this flag the child takes all three standard handles from startup, so input and
      // output have to be passed on as well.
      startup.dwFlags = STARTF_USESTDHANDLES;
      startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
      startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
      startup.hStdError = errors;
    }
    // Inheritance is on only when there is an errors file to hand over. The command is a copy
    // because CreateProcessW may write into it.
    started_ = CreateProcessW(nullptr, command.data(), nullptr, nullptr,
                              errors != INVALID_HANDLE_VALUE, flags, nullptr, nullptr, &startup,
                              &info_) != 0;
    // The child has its own copy by now; this one is closed whether or not the process started.
    if (errors != INVALID_HANDLE_VALUE) CloseHandle(errors);
  }
  // Closes the handles but does not end the process: a caller that gives up on a child must call
  // stop.
  ~child_process() {
    if (!started_) return;
    CloseHandle(info_.hThread);
    CloseHandle(info_.hProcess);
  }
  child_process(const child_process&) = delete;
  child_process& operator=(const child_process&) = delete;

  bool started() const { return started_; }
  HANDLE handle() const { return info_.hProcess; }
  // False for a timeout and for a failed wait alike.
  bool wait(DWORD ms) const { return WaitForSingleObject(info_.hProcess, ms) == WAIT_OBJECT_0; }
  // Returns without waiting for the process to be gone; a caller that needs its files released
  // must wait afterwards.
  void stop() const { TerminateProcess(info_.hProcess, 1); }

 private:
  PROCESS_INFORMATION info_{};
  bool started_ = false;
};

// A file written in blocks, as a buffered viewer writes.
class buffered_file {
 public:
  explicit buffered_file(const std::wstring& path) : file_(_wfopen(path.c_str(), L"wb")) {
    // setvbuf has to come before any other use of the stream. The null buffer leaves the
    // allocation to the library.
    if (file_ != nullptr) std::setvbuf(file_, nullptr, _IOFBF, 64 * 1024);
  }
  // The last block reaches the disk only here, so the file can be counted only after this object
  // is gone.
  ~buffered_file() {
    if (file_ != nullptr) std::fclose(file_);
  }
  buffered_file(const buffered_file&) = delete;
  buffered_file& operator=(const buffered_file&) = delete;

  bool is_open() const { return file_ != nullptr; }
  // Needs an open file; callers test is_open first.
  void write(const char* bytes, std::size_t count) { std::fwrite(bytes, 1, count, file_); }

 private:
  std::FILE* file_;
};

// Adds quotes and escapes nothing, so the text must hold no quote of its own and not end in a
// backslash.
std::wstring quoted(const std::wstring& text) { return L"\"" + text + L"\""; }

std::wstring flood_command(const viewer_setup& setup, const std::wstring& figure) {
  // Widens the switch character by character, which is right for ASCII only.
  std::wstring flood_switch_wide(flood_switch, flood_switch + std::strlen(flood_switch));
  return quoted(setup.program) + L" " + flood_switch_wide + L" " + std::to_wstring(setup.lines) +
         L" " + quoted(figure);
}

// These names are the same for each run with one setup, so a later run replaces what an earlier
// one left.
std::wstring figure_path(const viewer_setup& setup) { return setup.directory + L"\\flood.txt"; }
std::wstring output_path(const viewer_setup& setup) { return setup.directory + L"\\viewer.txt"; }
std::wstring errors_path(const viewer_setup& setup) { return setup.directory + L"\\viewer_errors.txt"; }

// Flood lines in a viewer's output file.
long count_flood_lines(const std::wstring& path) {
  std::FILE* file = _wfopen(path.c_str(), L"rb");
  // A file that was never made counts as no lines.
  if (file == nullptr) return 0;
  // The whole file is joined before the search, so a mark split between two blocks is still found.
  std::string text;
  char block[64 * 1024];
  for (std::size_t n; (n = std::fread(block, 1, sizeof block, file)) > 0;) text.append(block, n);
  std::fclose(file);
  long count = 0;
  for (std::size_t at = text.find(flood_mark); at != std::string::npos;
       at = text.find(flood_mark, at + 1))
    ++count;
  return count;
}

// A run that failed keeps ns_per_line at its default of -1, whatever the flood host wrote. The
// figure is deleted in either case, so that the next run cannot read an old one as its own.
viewer_outcome finish(const viewer_setup& setup, bool ran, long received) {
  viewer_outcome outcome;
  outcome.received = received;
  if (ran) outcome.ns_per_line = read_flood_figure(figure_path(setup));
  DeleteFileW(figure_path(setup).c_str());
  return outcome;
}

// What a viewer that failed said.
void print_errors(const std::wstring& path) {
  std::FILE* file = _wfopen(path.c_str(), L"rb");
  if (file == nullptr) return;
  char block[1024];
  // One byte is kept back for the terminator, so at most the first 1023 bytes are shown.
  std::size_t n = std::fread(block, 1, sizeof block - 1, file);
  std::fclose(file);
  block[n] = '\0';
  std::printf("quorrel-view said: %s\n", block);
}

// True once a monitor has made the section that writers look for.
bool monitor_listens(DWORD timeout_ms) {
  // Adds up the pauses and does not read a clock: 20,000 ms mean 2000 looks, 10 ms or more apart.
  for (DWORD waited = 0; waited < timeout_ms; waited += 10) {
    HANDLE section = OpenFileMappingW(FILE_MAP_READ, FALSE, L"DBWIN_BUFFER");
    if (section != nullptr) {
      // Closed at once, as a handle kept here would hold the section in being after its monitor
      // had ended.
      CloseHandle(section);
      return true;
    }
    Sleep(10);
  }
  return false;
}

// A collector on a free loopback port that resets each connection as soon
// as it takes it, counting them, on a thread of its own.
class resetting_collector {
 public:
  // Any step that fails leaves thread_ null, and port() then gives 0 as the sign that there is no
  // collector.
  resetting_collector() {
    WSADATA data;
    winsock_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    // The address still has port 0 at bind, which asks the system for a free one; getsockname then
    // tells which it chose.
    if (listener_ == INVALID_SOCKET ||
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 64) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      return;
    port_ = ntohs(address.sin_port);
    // Started last, as the thread uses listener_ at once. A connection made before it runs waits
    // in the queue that listen set up.
    thread_ = CreateThread(nullptr, 0, accept_all, this, 0, nullptr);
  }
  ~resetting_collector() {
    // The thread must have ended before its socket is closed and Winsock released. It looks at
    // stop_ after each select, so this takes about 50 ms when no connection comes.
    stop_ = 1;
    if (thread_ != nullptr) {
      WaitForSingleObject(thread_, INFINITE);
      CloseHandle(thread_);
    }
    if (listener_ != INVALID_SOCKET) closesocket(listener_);
    if (winsock_) WSACleanup();
  }
  resetting_collector(const resetting_collector&) = delete;
  resetting_collector& operator=(const resetting_collector&) = delete;

  int port() const { return thread_ != nullptr ? port_ : 0; }
  long connections() const { return connections_; }

 private:
  static DWORD WINAPI accept_all(void* self) {
    auto* collector = static_cast<resetting_collector*>(self);
    while (!collector->stop_) {
      fd_set readable;
      // select overwrites the set, so it is filled again on each pass.
      FD_ZERO(&readable);
      FD_SET(collector->listener_, &readable);
      // 50,000 microseconds, the longest that a quiet listener keeps the thread from seeing stop_.
      timeval timeout{0, 50'000};
      if (select(0, &readable, nullptr, nullptr, &timeout) <= 0) continue;
      SOCKET taken = accept(collector->listener_, nullptr, nullptr);
      if (taken == INVALID_SOCKET) continue;
      // Interlocked because the thread that runs the viewer reads the count.
      InterlockedIncrement(&collector->connections_);
      // Lingering switched on with a time of zero makes closesocket reset the connection instead
      // of closing it in the normal way.
      linger abort{1, 0};
      setsockopt(taken, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort), sizeof abort);
      closesocket(taken);
    }
    return 0;
  }

  bool winsock_ = false;
  SOCKET listener_ = INVALID_SOCKET;
  int port_ = 0;
  HANDLE thread_ = nullptr;
  volatile LONG stop_ = 0;
  volatile LONG connections_ = 0;
};

}  // namespace

// Each early return leaves seconds at -1, by which the caller knows a failed run.
reconnect_outcome run_against_resetting_collector(const viewer_setup& setup,
                                                  const std::wstring& scheme) {
  reconnect_outcome outcome;
  resetting_collector collector;
  if (collector.port() == 0) return outcome;
  // One string that no answer ever takes: the viewer tries to deliver it
  // for as long as it listens, and for its end.
  std::wstring viewer = quoted(setup.viewer) + L" --output " + quoted(output_path(setup)) +
                        L" --stats --listen --for 5 --forward " + scheme + L"://127.0.0.1:" +
                        std::to_wstring(collector.port());
  child_process view(viewer, 0, errors_path(setup));
  // The string must wait for the monitor's section: with no monitor there, OutputDebugStringA
  // drops it.
  if (!view.started() || !monitor_listens(monitor_start_timeout_ms)) {
    if (view.started()) view.stop();
    return outcome;
  }
  // The clock starts once the viewer listens, so its start-up is not in the seconds.
  ULONGLONG started = GetTickCount64();
  OutputDebugStringA("a string for a collector that resets every connection\n");
  // The viewer is told to listen for 5 s; the rest of the 60 s leaves room for its last attempts
  // to deliver.
  if (!view.wait(60'000)) {
    view.stop();
    return outcome;
  }
  outcome.seconds = static_cast<double>(GetTickCount64() - started) / 1000;
  outcome.connections = collector.connections();
  // The viewer's own count of its processor time (--stats): Wine does not
  // tell one process another's.
  std::FILE* errors = _wfopen(errors_path(setup).c_str(), L"rb");
  if (errors != nullptr) {
    char text[4096];
    std::size_t n = std::fread(text, 1, sizeof text - 1, errors);
    std::fclose(errors);
    text[n] = '\0';
    // Takes the number between the two words: " shown, 37.5 ms" gives 0.0375 s.
    const char* shown = std::strstr(text, " shown, ");
    double milliseconds = -1;
    if (shown != nullptr && std::sscanf(shown, " shown, %lf ms", &milliseconds) == 1)
      outcome.cpu_seconds = milliseconds / 1000;
  }
  return outcome;
}

viewer_outcome run_without_viewer(const viewer_setup& setup) {
  child_process flood(flood_command(setup, figure_path(setup)), 0);
  bool ran = flood.started() && flood.wait(run_timeout_ms);
  return finish(setup, ran, setup.lines);  // nothing to receive: every line counts
}

viewer_outcome run_bare_debug_loop(const viewer_setup& setup) {
  long received = 0;
  bool ran = false;
  {
    // This inner scope closes the output file before its lines are counted below.
    buffered_file out(output_path(setup));
    // Debug events go to the thread that created the process, so the start and the loop have to
    // stay on one thread.
    child_process flood(flood_command(setup, figure_path(setup)), DEBUG_ONLY_THIS_PROCESS);
    if (!out.is_open() || !flood.started()) return finish(setup, false, 0);
    std::vector<char> text(64 * 1024);
    // A failed wait or ten minutes without an event ends the loop with ran still false.
    for (DEBUG_EVENT event; WaitForDebugEvent(&event, run_timeout_ms);) {
      DWORD status = DBG_CONTINUE;
      switch (event.dwDebugEventCode) {
        case OUTPUT_DEBUG_STRING_EVENT: {
          SIZE_T length = event.u.DebugString.nDebugStringLength, read = 0;
          // A string longer than the buffer is cut to its 64 KB.
          if (length > text.size()) length = text.size();
          if (ReadProcessMemory(flood.handle(), event.u.DebugString.lpDebugStringData, text.data(),
                                length, &read)) {
            // Writes up to the terminator, or all that was read if there is none.
            out.write(text.data(), strnlen(text.data(), read));
            ++received;
          }
          break;
        }
        case CREATE_PROCESS_DEBUG_EVENT:
          // The debugger owns the file handle that comes with this event, and with each loaded
          // DLL, and has to close it.
          if (event.u.CreateProcessInfo.hFile != nullptr) CloseHandle(event.u.CreateProcessInfo.hFile);
          break;
        case LOAD_DLL_DEBUG_EVENT:
          if (event.u.LoadDll.hFile != nullptr) CloseHandle(event.u.LoadDll.hFile);
          break;
        case EXCEPTION_DEBUG_EVENT:
          // The breakpoint that the system raises as a debuggee starts is taken as handled; other
          // exceptions go back to the flood host's own handlers.
          if (event.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT)
            status = DBG_EXCEPTION_NOT_HANDLED;
          break;
        default:
          break;
      }
      // The flood host stands still until this call, so each string's cost includes the work
      // above. The exit event needs it too, hence the test for the end comes after.
      ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
      if (event.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT) {
        ran = true;
        break;
      }
    }
  }
  // Replaces the count of events, which takes in any debug string, with the flood lines found in
  // the file.
  received = count_flood_lines(output_path(setup));
  return finish(setup, ran, received);
}

viewer_outcome run_bare_monitor(const viewer_setup& setup) {
  constexpr DWORD section_size = 4096;
  HANDLE buffer_ready = CreateEventW(nullptr, FALSE, FALSE, L"DBWIN_BUFFER_READY");
  // Read straight after the first CreateEventW, before another call can change it. An event that
  // already exists means that another monitor is there, and the run is given up.
  bool taken = GetLastError() == ERROR_ALREADY_EXISTS;
  HANDLE data_ready = CreateEventW(nullptr, FALSE, FALSE, L"DBWIN_DATA_READY");
  // INVALID_HANDLE_VALUE asks for memory backed by the paging file, shared under this name.
  HANDLE section = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                      section_size, L"DBWIN_BUFFER");
  const char* view = section != nullptr ? static_cast<const char*>(
                                              MapViewOfFile(section, FILE_MAP_READ, 0, 0, 0))
                                        : nullptr;
  bool ran = false;
  if (!taken && buffer_ready != nullptr && data_ready != nullptr && view != nullptr) {
    buffered_file out(output_path(setup));
    // Started after the events and the section exist, so that the writer finds a monitor from its
    // first line.
    child_process flood(flood_command(setup, figure_path(setup)), 0);
    if (out.is_open() && flood.started()) {
      // Says that the buffer is free; until then the first writer waits.
      SetEvent(buffer_ready);
      // Strings first: a string may wait while the writer ends.
      HANDLE waits[] = {data_ready, flood.handle()};
      for (;;) {
        DWORD woken = WaitForMultipleObjects(2, waits, FALSE, run_timeout_ms);
        if (woken != WAIT_OBJECT_0) {
          // Index 1 is the flood host's end with no string left waiting, the only good way out; a
          // timeout or a failed wait leaves ran false.
          ran = woken == WAIT_OBJECT_0 + 1;
          break;
        }
        // The section starts with the writer's process ID, a DWORD, and the text follows. That
        // leaves 4096 - 4 = 4092 bytes, which bound the search for the terminator.
        out.write(view + sizeof(DWORD), strnlen(view + sizeof(DWORD), section_size - sizeof(DWORD)));
        // Only after the text has been taken: an earlier signal would let the next writer
        // overwrite it.
        SetEvent(buffer_ready);
      }
    }
  }
  if (view != nullptr) UnmapViewOfFile(view);
  for (HANDLE h : {section, data_ready, buffer_ready})
    if (h != nullptr) CloseHandle(h);
  if (taken) std::printf("another monitor owns the debugger output channel\n");
  return finish(setup, ran, count_flood_lines(output_path(setup)));
}

// As a debuggee, the flood host is started by the viewer from the command after "--", and one wait
// covers both. In listen mode the two are separate processes, and the viewer has to be listening
// first.
viewer_outcome run_quorrel_view(const viewer_setup& setup, viewer_mode mode,
                                const std::wstring& arguments) {
  std::wstring viewer = quoted(setup.viewer) + L" --output " + quoted(output_path(setup));
  if (!arguments.empty()) viewer += L" " + arguments;
  bool ran = false;
  if (mode == viewer_mode::debuggee) {
    child_process view(viewer + L" -- " + flood_command(setup, figure_path(setup)), 0,
                       errors_path(setup));
    ran = view.started() && view.wait(run_timeout_ms);
  } else {
    // The count lets the viewer end by itself after the last line; --for 600 is the limit if lines
    // are lost.
    child_process view(
        viewer + L" --listen --count " + std::to_wstring(setup.lines) + L" --for 600", 0,
        errors_path(setup));
    if (view.started() && monitor_listens(monitor_start_timeout_ms)) {
      child_process flood(flood_command(setup, figure_path(setup)), 0);
      ran = flood.started() && flood.wait(run_timeout_ms);
      // A monitor that lost lines never reaches its count.
      if (!view.wait(ran ? 10'000 : 0)) view.stop();
    } else if (view.started()) {
      view.stop();
    }
    // stop does not wait, so this gives the viewer time to be gone before its output file is
    // counted.
    view.wait(10'000);
  }
  if (!ran) print_errors(errors_path(setup));
  return finish(setup, ran, count_flood_lines(output_path(setup)));
}

}  // namespace side_by_side
