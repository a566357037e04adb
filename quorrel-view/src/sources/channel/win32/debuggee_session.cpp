// Debuggee mode: runs a program under the viewer as its debugger and shows
// every string it sends to the debugger output channel, as it arrives. The
// program waits in OutputDebugString until the viewer continues it, so no
// string is lost however fast it writes.
#include <windows.h>

#include <cstdlib>
#include <map>
#include <vector>

#include "sources/channel/win32/debuggee_session.h"

#include "line/win32/arrival_clock.h"
#include "sources/channel/command_line.h"
#include "sources/channel/image_name.h"
#include "sources/channel/loader_breakpoint.h"
#include "win32/error_report.h"
#include "win32/owned_handle.h"
#include "win32/wide_text.h"

namespace quorrel_view {
namespace {

// The loader's breakpoint of a 32-bit process seen by a 64-bit debugger.
constexpr DWORD wow64_breakpoint = 0x4000001F;
// A 32-bit viewer asked to run a 64-bit program (see view_modes.h).
constexpr int exit_wrong_bitness = 126;

struct followed_process {
  HANDLE process;  // the debugging system's handle (see release_exited)
  bool wow64 = false;  // a 32-bit process of a 64-bit viewer
  // The loader's breakpoint was passed, native and WoW64: once each.
  bool loader_breakpoint_seen = false;
  bool wow64_breakpoint_seen = false;
};

struct followed_thread {
  DWORD process_id;
  HANDLE thread;  // the debugging system's handle (see release_exited)
};

// The program's Ctrl+C is its own: the viewer stays to show its last strings
// and to pass on its exit code. (A handler, unlike ignoring the signal, is
// not inherited by the program.)
BOOL WINAPI keep_running(DWORD event) {
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? TRUE : FALSE;
}

void make_inheritable(DWORD which, HANDLE& into) {
  HANDLE handle = GetStdHandle(which);
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE)
    SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  into = handle;
}

// The program's command line from the viewer's own UTF-16 arguments, each
// unit as it came (through UTF-8, an unpaired surrogate would turn into
// U+FFFD). The options were parsed from the same arguments, from argv[1].
std::wstring program_command_line(const debuggee_options& options) {
  std::vector<std::wstring> program;
  for (int i = 1 + static_cast<int>(options.program_at); i < __argc; ++i)
    program.emplace_back(__wargv[i]);
  return join_command_line(program);
}

// The string of an OUTPUT_DEBUG_STRING event, up to its NUL, as UTF-8 when
// it was sent wide. A string that cannot be read arrives empty.
std::string read_debug_string(HANDLE process, const OUTPUT_DEBUG_STRING_INFO& info) {
  SIZE_T units = info.nDebugStringLength;
  SIZE_T got = 0;
  if (info.fUnicode) {
    std::wstring wide(units, L'\0');
    ReadProcessMemory(process, info.lpDebugStringData, wide.data(), units * sizeof(wchar_t), &got);
    wide.resize(got / sizeof(wchar_t));
    wide.resize(wide.find(L'\0') == std::wstring::npos ? wide.size() : wide.find(L'\0'));
    return utf8_from_wide(wide.data(), wide.size());
  }
  std::string bytes(units, '\0');
  ReadProcessMemory(process, info.lpDebugStringData, bytes.data(), units, &got);
  bytes.resize(got);
  bytes.resize(bytes.find('\0') == std::string::npos ? bytes.size() : bytes.find('\0'));
  return bytes;
}

bool read_debuggee(void* process, std::uint64_t address, void* into, std::size_t size) {
  SIZE_T got = 0;
  return ReadProcessMemory(static_cast<HANDLE>(process),
                           reinterpret_cast<const void*>(static_cast<ULONG_PTR>(address)), into,
                           size, &got) &&
         got == size;
}

// The export name of the image that holds address in the debuggee.
std::string debuggee_module_at(void* process, std::uint64_t address) {
  MEMORY_BASIC_INFORMATION region{};
  if (VirtualQueryEx(static_cast<HANDLE>(process),
                     reinterpret_cast<const void*>(static_cast<ULONG_PTR>(address)), &region,
                     sizeof region) == 0 ||
      region.AllocationBase == nullptr)
    return {};
  auto base = static_cast<std::uint64_t>(reinterpret_cast<ULONG_PTR>(region.AllocationBase));
  return image_export_name(base, read_debuggee, process);
}

// The stack pointer of a thread stopped at an exception, and the width of a
// return address there; 0 when the context cannot be read. In a WoW64
// process, code below 4 GB is 32-bit.
std::uint64_t stack_pointer_of(HANDLE thread, bool wow64, std::uint64_t address,
                               std::size_t& pointer_size) {
#ifdef _WIN64
  if (wow64 && address <= 0xFFFFFFFFu) {
    WOW64_CONTEXT context{};
    context.ContextFlags = WOW64_CONTEXT_CONTROL;
    pointer_size = 4;
    return Wow64GetThreadContext(thread, &context) ? context.Esp : 0;
  }
  alignas(16) CONTEXT context{};
  context.ContextFlags = CONTEXT_CONTROL;
  pointer_size = 8;
  return GetThreadContext(thread, &context) ? context.Rsp : 0;
#else
  (void)wow64;
  (void)address;
  CONTEXT context{};
  context.ContextFlags = CONTEXT_CONTROL;
  pointer_size = 4;
  return GetThreadContext(thread, &context) ? context.Esp : 0;
#endif
}

// Whether the viewer takes this exception as the loader's breakpoint
// (loader_breakpoint.h): raised by ntdll's code, and the first of its kind in
// the process. Every other breakpoint is the program's.
bool is_loader_breakpoint(followed_process& process, HANDLE thread,
                          const EXCEPTION_DEBUG_INFO& exception) {
  DWORD code = exception.ExceptionRecord.ExceptionCode;
  if ((code != EXCEPTION_BREAKPOINT && code != wow64_breakpoint) || !exception.dwFirstChance)
    return false;
  bool& seen = code == EXCEPTION_BREAKPOINT ? process.loader_breakpoint_seen
                                            : process.wow64_breakpoint_seen;
  if (seen || thread == nullptr) return false;
  auto address = static_cast<std::uint64_t>(
      reinterpret_cast<ULONG_PTR>(exception.ExceptionRecord.ExceptionAddress));
  std::size_t pointer_size = 0;
  std::uint64_t stack = stack_pointer_of(thread, process.wow64, address, pointer_size);
  debuggee_view debuggee{debuggee_module_at, read_debuggee, process.process};
  seen = raised_by_ntdll(debuggee, address, stack, pointer_size);
  return seen;
}

// A 64-bit program started by a 32-bit viewer. Windows refuses to create it
// for a 32-bit debugger (ERROR_NOT_SUPPORTED); Wine creates it, and the
// viewer could read none of its strings above 4 GB.
bool is_64_bit_program(HANDLE process) {
#ifdef _WIN64
  (void)process;
  return false;
#else
  BOOL viewer_wow64 = FALSE, program_wow64 = FALSE;
  return IsWow64Process(GetCurrentProcess(), &viewer_wow64) && viewer_wow64 &&
         (process == nullptr || (IsWow64Process(process, &program_wow64) && !program_wow64));
#endif
}

int refuse_64_bit_program(const debuggee_options& options) {
  report_error(options.program[0] +
               " is a 64-bit program and this quorrel-view is 32-bit: run it with the 64-bit "
               "quorrel-view.exe (from the win64 package)");
  return exit_wrong_bitness;
}

// After ContinueDebugEvent for an exit event. Windows closes the debugging
// system's handles itself then: a thread's at its EXIT_THREAD event, a
// process's and its remaining threads' at EXIT_PROCESS; closing them again
// would close whatever handle took the number meanwhile. Wine 8 closes
// nothing, and a long run would keep two handles per process and one per
// thread. So a handle that still names its thread or process is ours to
// close; nothing in this thread opens a handle between ContinueDebugEvent and
// this check, so a number Windows freed cannot have been given out again.
void release_thread(const followed_thread& thread, DWORD thread_id) {
  if (GetThreadId(thread.thread) == thread_id) CloseHandle(thread.thread);
}

void release_process(const followed_process& process, DWORD process_id) {
  if (GetProcessId(process.process) == process_id) CloseHandle(process.process);
}

}  // namespace

int run_debuggee(const debuggee_options& options, string_viewer& viewer, text_sink& sink) {
  std::wstring command = program_command_line(options);
  // The program's standard handles are the viewer's own, untouched.
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  make_inheritable(STD_INPUT_HANDLE, startup.hStdInput);
  make_inheritable(STD_OUTPUT_HANDLE, startup.hStdOutput);
  make_inheritable(STD_ERROR_HANDLE, startup.hStdError);

  PROCESS_INFORMATION child{};
  DWORD flags = options.children ? DEBUG_PROCESS : DEBUG_ONLY_THIS_PROCESS;
  if (!CreateProcessW(/*application=*/nullptr, command.data(), /*process_security=*/nullptr,
                      /*thread_security=*/nullptr, /*inherit_handles=*/TRUE, flags,
                      /*environment=*/nullptr, /*directory=*/nullptr, &startup, &child)) {
    DWORD error = GetLastError();
    if (error == ERROR_NOT_SUPPORTED && is_64_bit_program(nullptr))
      return refuse_64_bit_program(options);
    report_error("cannot start " + options.program[0] + " (error " + std::to_string(error) + ")");
    return 127;
  }
  owned_handle child_process(child.hProcess), child_thread(child.hThread);
  if (is_64_bit_program(child.hProcess)) {
    // It waits for its first debug event: none of its code has run.
    TerminateProcess(child.hProcess, static_cast<UINT>(exit_wrong_bitness));
    return refuse_64_bit_program(options);
  }
  SetConsoleCtrlHandler(keep_running, /*add=*/TRUE);

  std::map<DWORD, followed_process> processes;
  std::map<DWORD, followed_thread> threads;
  DWORD exit_code = 0;
  bool program_ended = false;
  std::string out;
  while (!program_ended || !processes.empty()) {
    DEBUG_EVENT event;
    if (!WaitForDebugEvent(&event, INFINITE)) {
      report_error("lost the debuggee (error " + std::to_string(GetLastError()) + ")");
      return 127;
    }
    DWORD status = DBG_CONTINUE;
    switch (event.dwDebugEventCode) {
      case CREATE_PROCESS_DEBUG_EVENT:
        if (event.u.CreateProcessInfo.hFile) CloseHandle(event.u.CreateProcessInfo.hFile);
        {
          followed_process& process = processes[event.dwProcessId];
          process = {event.u.CreateProcessInfo.hProcess};
          BOOL wow64 = FALSE;
          process.wow64 = IsWow64Process(process.process, &wow64) && wow64;
        }
        threads[event.dwThreadId] = {event.dwProcessId, event.u.CreateProcessInfo.hThread};
        break;
      case CREATE_THREAD_DEBUG_EVENT:
        threads[event.dwThreadId] = {event.dwProcessId, event.u.CreateThread.hThread};
        break;
      case LOAD_DLL_DEBUG_EVENT:
        if (event.u.LoadDll.hFile) CloseHandle(event.u.LoadDll.hFile);
        break;
      case OUTPUT_DEBUG_STRING_EVENT: {
        auto found = processes.find(event.dwProcessId);
        if (found == processes.end()) break;
        std::string text = read_debug_string(found->second.process, event.u.DebugString);
        out.clear();
        // The program runs on whether or not anyone still reads the viewer.
        if (viewer.receive(text, event.dwProcessId, local_time_now(), out)) (void)sink.write(out);
        break;
      }
      case EXCEPTION_DEBUG_EVENT: {
        // The loader's breakpoint at start-up is the debugger's; every other
        // exception, other breakpoints included, goes back to the program as
        // if no debugger were there.
        auto found = processes.find(event.dwProcessId);
        auto thread = threads.find(event.dwThreadId);
        if (found == processes.end() ||
            !is_loader_breakpoint(found->second,
                                  thread == threads.end() ? nullptr : thread->second.thread,
                                  event.u.Exception))
          status = DBG_EXCEPTION_NOT_HANDLED;
        break;
      }
      case EXIT_PROCESS_DEBUG_EVENT:
        if (event.dwProcessId == child.dwProcessId) {
          exit_code = event.u.ExitProcess.dwExitCode;
          program_ended = true;
        }
        break;
      default:
        break;
    }
    ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);

    if (event.dwDebugEventCode == EXIT_THREAD_DEBUG_EVENT) {
      auto found = threads.find(event.dwThreadId);
      if (found != threads.end()) {
        release_thread(found->second, found->first);
        threads.erase(found);
      }
    } else if (event.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT) {
      for (auto at = threads.begin(); at != threads.end();) {
        if (at->second.process_id != event.dwProcessId) {
          ++at;
          continue;
        }
        release_thread(at->second, at->first);
        at = threads.erase(at);
      }
      auto found = processes.find(event.dwProcessId);
      if (found != processes.end()) {
        release_process(found->second, found->first);
        processes.erase(found);
      }
    }
  }
  return static_cast<int>(exit_code);
}

}  // namespace quorrel_view
