// The flood host: the writer that every viewer row times.
#include "flood_host.h"

#include <windows.h>

#include <cstdio>

#include "../bench_clock.h"
#include "line_text.h"
#include "quorrel_contenders.h"

namespace side_by_side {

// Sends the lines of one logger to the debugger channel with its other two outputs at 0, times the
// whole loop, and stores the mean cost as text. The second function parses that text back, so the
// two share nothing but the file.
int run_flood_host(long lines, const std::wstring& figure_file) {
  quorrel_api api;
  if (load_libraries(api) != nullptr) return 1;
  logger* target = api.get_logger(logger_name);
  api.set_logger_level(target, ZOV_OUTPUT_DEBUGGER, ZOV_INFO);
  api.set_logger_level(target, ZOV_OUTPUT_CONSOLE, 0);
  api.set_logger_level(target, ZOV_OUTPUT_FILE, 0);
  double ns = bench::time_ns([&] {
    for (long i = 0; i < lines; ++i)
      api.write_log(target, ZOV_INFO, message_format, request_number(i), served_ms(i), host);
  });
  std::FILE* figure = _wfopen(figure_file.c_str(), L"w");
  if (figure == nullptr) return 1;
  std::fprintf(figure, "%.3f\n", ns / static_cast<double>(lines));
  // Buffered text may reach the disk only here, so a failed close counts as a failed run.
  return std::fclose(figure) == 0 ? 0 : 1;
}

double read_flood_figure(const std::wstring& figure_file) {
  std::FILE* figure = _wfopen(figure_file.c_str(), L"r");
  if (figure == nullptr) return -1;
  double ns = -1;
  if (std::fscanf(figure, "%lf", &ns) != 1) ns = -1;
  std::fclose(figure);
  return ns;
}

}  // namespace side_by_side
