// quorrel-view: shows what programs send to the debugger output channel, and
// quorrel's log files, reading quorrel's lines. Arguments, output set-up, the
// chosen mode (or the service), the summary of --stats.
#include <winsock2.h>  // before windows.h: forwarding.h needs it
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "forward/win32/forwarding.h"
#include "options/view_options.h"
#include "sources/channel/win32/debuggee_session.h"
#include "sources/files/win32/file_source.h"
#include "sources/monitor/win32/dbwin_monitor.h"
#include "win32/error_report.h"
#include "win32/owned_handle.h"
#include "win32/service.h"
#include "win32/wide_text.h"

namespace quorrel_view {
namespace {

// Listen mode: --forward dropped strings, or could not confirm them.
constexpr int exit_forward_lost = 3;

void print_help() {
  std::string text;
  // WriteFile translates nothing, so each line feed is turned into a carriage return and line feed
  // here.
  for (const char* at = help_text(); *at != '\0'; ++at) text += *at == '\n' ? "\r\n" : std::string(1, *at);
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written,
            /*overlapped=*/nullptr);
}

// The viewer's own processor time in milliseconds, kernel and user.
double processor_milliseconds() {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
  // A FILETIME holds two 32-bit halves of a count of 100-nanosecond ticks; 10000 of them make a
  // millisecond, so 156250 ticks give 15.625.
  auto ticks = [](const FILETIME& t) {
    return static_cast<double>((ULONGLONG{t.dwHighDateTime} << 32) | t.dwLowDateTime);
  };
  return (ticks(kernel) + ticks(user)) / 10000.0;
}

void report_stats(const string_viewer& viewer) {
  double milliseconds = processor_milliseconds();
  // Microseconds per string: 50 ms over 2000 strings give 25. With no strings received it is 0,
  // which avoids a division by zero.
  double per_string = viewer.received() == 0 ? 0 : milliseconds * 1000 / static_cast<double>(viewer.received());
  char line[200];
  std::snprintf(line, sizeof line,
                "%llu strings received, %llu shown, %.0f ms of processor time (%.1f us per string)",
                static_cast<unsigned long long>(viewer.received()),
                static_cast<unsigned long long>(viewer.shown()), milliseconds, per_string);
  report_error(line);
}

HANDLE console_stop = nullptr;  // set by Ctrl+C while following

BOOL WINAPI request_stop(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
  SetEvent(console_stop);
  return TRUE;
}

// Runs the chosen mode, shows its strings and forwards them; stop ends
// following (the service's stop, or Ctrl+C).
int run_mode(const view_options& options, HANDLE stop) {
  text_sink sink;
  std::string error;
  // A service has no standard output: its lines go nowhere unless --output.
  std::string output = options.output_file;
  if (output.empty() && options.service == service_action::run) output = "NUL";
  if (!sink.open(output, error)) {
    report_error(error);
    return 2;
  }
  bool console_colours = sink.enable_console_colours();
  render_options render;
  render.json = options.json;
  render.colour = options.colour == colour_choice::always ||
                  (options.colour == colour_choice::automatic && console_colours);
  render.show_pid = options.debuggee.children || options.mode == view_mode::listen;

  string_viewer viewer(options.filter, render);
  forwarding forwards(options.forward);
  if (!forwards.start(error)) {
    report_error(error);
    return 2;
  }
  // Without a collector nothing is forwarded: the viewer need not call it.
  if (forwards.active()) viewer.forward_to(&forwards);
  int code = 0;
  switch (options.mode) {
    case view_mode::listen: code = run_listen(options.listen, viewer, sink); break;
    case view_mode::debuggee: code = run_debuggee(options.debuggee, viewer, sink); break;
    case view_mode::files: code = run_files(options.files, viewer, sink); break;
    case view_mode::follow:
      code = run_follow(options.files, options.listen, stop, viewer, sink, forwards);
      break;
  }
  bool lost = forwards.finish();
  if (options.stats) {
    report_stats(viewer);
    forwards.report_stats();
  }
  // In debuggee mode the exit code is the program's; a monitor has its own,
  // and so has following without --state (with it, the next run sends what
  // this one dropped at the end).
  bool own_code = options.mode == view_mode::listen ||
                  (options.mode == view_mode::follow && options.files.state.empty());
  if (lost && own_code && code == 0) code = exit_forward_lost;
  return code;
}

int run(int argc, wchar_t** argv) {
  std::vector<std::string> arguments;
  std::vector<std::wstring> wide_arguments;
  for (int i = 1; i < argc; ++i) {
    arguments.push_back(utf8_from_wide(argv[i], std::wcslen(argv[i])));
    wide_arguments.emplace_back(argv[i]);
  }
  parse_result parsed = parse_arguments(arguments);
  if (!parsed.error.empty()) {
    report_error(parsed.error);
    return 2;
  }
  const view_options& options = parsed.options;
  if (options.help) {
    print_help();
    return 0;
  }
  switch (options.service) {
    case service_action::install: return install_service(options, wide_arguments);
    case service_action::uninstall: return uninstall_service(options);
    case service_action::run: return run_as_service(options, run_mode);
    case service_action::none: break;
  }
  owned_handle stop(CreateEventW(/*security=*/nullptr, /*manual_reset=*/TRUE, FALSE, nullptr));
  if (options.mode != view_mode::follow) return run_mode(options, stop.get());
  console_stop = stop.get();
  SetConsoleCtrlHandler(request_stop, /*add=*/TRUE);
  int code = run_mode(options, stop.get());
  SetConsoleCtrlHandler(request_stop, /*add=*/FALSE);
  return code;
}

}  // namespace
}  // namespace quorrel_view

int wmain(int argc, wchar_t** argv) { return quorrel_view::run(argc, argv); }
