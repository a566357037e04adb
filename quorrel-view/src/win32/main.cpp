// quorrel-view: shows what programs send to the debugger output channel,
// reading quorrel's lines. Arguments, output set-up, the chosen mode, the
// summary of --stats.
#include <winsock2.h>  // before windows.h: forwarding.h needs it
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "forward/win32/forwarding.h"
#include "options/view_options.h"
#include "sources/channel/win32/debuggee_session.h"
#include "sources/monitor/win32/dbwin_monitor.h"
#include "win32/error_report.h"
#include "win32/wide_text.h"

namespace quorrel_view {
namespace {

// Listen mode: --forward dropped strings, or could not confirm them.
constexpr int exit_forward_lost = 3;

void print_help() {
  std::string text;
  for (const char* at = help_text(); *at != '\0'; ++at) text += *at == '\n' ? "\r\n" : std::string(1, *at);
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written,
            /*overlapped=*/nullptr);
}

// The viewer's own processor time in milliseconds, kernel and user.
double processor_milliseconds() {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
  auto ticks = [](const FILETIME& t) {
    return static_cast<double>((ULONGLONG{t.dwHighDateTime} << 32) | t.dwLowDateTime);
  };
  return (ticks(kernel) + ticks(user)) / 10000.0;
}

void report_stats(const string_viewer& viewer) {
  double milliseconds = processor_milliseconds();
  double per_string = viewer.received() == 0 ? 0 : milliseconds * 1000 / static_cast<double>(viewer.received());
  char line[200];
  std::snprintf(line, sizeof line,
                "%llu strings received, %llu shown, %.0f ms of processor time (%.1f us per string)",
                static_cast<unsigned long long>(viewer.received()),
                static_cast<unsigned long long>(viewer.shown()), milliseconds, per_string);
  report_error(line);
}

int run(int argc, wchar_t** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(utf8_from_wide(argv[i], std::wcslen(argv[i])));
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

  text_sink sink;
  std::string error;
  if (!sink.open(options.output_file, error)) {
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
  viewer.forward_to(&forwards);
  int code = options.mode == view_mode::listen ? run_listen(options.listen, viewer, sink)
                                               : run_debuggee(options.debuggee, viewer, sink);
  bool lost = forwards.finish();
  if (options.stats) {
    report_stats(viewer);
    forwards.report_stats();
  }
  // In debuggee mode the exit code is the program's; a monitor has its own.
  if (lost && options.mode == view_mode::listen && code == 0) code = exit_forward_lost;
  return code;
}

}  // namespace
}  // namespace quorrel_view

int wmain(int argc, wchar_t** argv) { return quorrel_view::run(argc, argv); }
