// Debuggee mode: runs a program under the viewer as its debugger and shows
// every string it sends to the debugger output channel, as it arrives. The
// program waits in OutputDebugString until the viewer continues it, so no
// string is lost however fast it writes.
#include <windows.h>

#include <map>

#include "command_line.h"
#include "owned_handle.h"
#include "view_modes.h"
#include "wide_text.h"

namespace quorrel_view {
namespace {

// The initial breakpoint of a 32-bit process seen by a 64-bit debugger.
constexpr DWORD wow64_breakpoint = 0x4000001F;

struct followed_process {
  HANDLE process;  // owned by the debugging system, closed by it at the exit event
  bool loader_breakpoint_seen = false;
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

}  // namespace

int run_debuggee(const view_options& options, string_viewer& viewer, text_sink& sink) {
  std::wstring command = wide_from_utf8(join_command_line(options.program));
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
    report_error("cannot start " + options.program[0] + " (error " +
                 std::to_string(GetLastError()) + ")");
    return 127;
  }
  owned_handle child_process(child.hProcess), child_thread(child.hThread);
  SetConsoleCtrlHandler(keep_running, /*add=*/TRUE);

  std::map<DWORD, followed_process> processes;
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
        processes[event.dwProcessId] = {event.u.CreateProcessInfo.hProcess};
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
        // exception, later breakpoints included, goes back to the program as
        // if no debugger were there.
        DWORD code = event.u.Exception.ExceptionRecord.ExceptionCode;
        auto found = processes.find(event.dwProcessId);
        bool loader_breakpoint = (code == EXCEPTION_BREAKPOINT || code == wow64_breakpoint) &&
                                 found != processes.end() &&
                                 !found->second.loader_breakpoint_seen;
        if (loader_breakpoint) {
          found->second.loader_breakpoint_seen = true;
        } else {
          status = DBG_EXCEPTION_NOT_HANDLED;
        }
        break;
      }
      case EXIT_PROCESS_DEBUG_EVENT:
        if (event.dwProcessId == child.dwProcessId) {
          exit_code = event.u.ExitProcess.dwExitCode;
          program_ended = true;
        }
        processes.erase(event.dwProcessId);
        break;
      default:
        break;
    }
    ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
  }
  return static_cast<int>(exit_code);
}

}  // namespace quorrel_view
