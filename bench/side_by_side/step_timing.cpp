// The steps, each in a loop of its own.
#include "step_timing.h"

#include "../bench_clock.h"

namespace side_by_side {
namespace {

// Storing each result in a volatile keeps the compiler from dropping a step whose result nothing
// else reads.
volatile WORD clock_sink;
volatile int length_sink;

// The whole loop is timed at once and divided by steps, so the loop's own counting stays in each
// figure. steps must be above zero, as it is the divisor.
template <class Step>
double ns_per_step(long steps, Step step) {
  return bench::time_ns([&] {
           for (long i = 0; i < steps; ++i) step(i);
         }) /
         static_cast<double>(steps);
}

}  // namespace

step_timings::step_timings(const std::wstring& directory)
    : file_(directory + L"\\steps.log") {
  InitializeCriticalSection(&section_);
  SYSTEMTIME now;
  GetLocalTime(&now);
  // The line is finished once here, so that write_line and debugger_output time their system call
  // without any formatting.
  length_ = formatter_.line(line_, sizeof line_, now, 0);
}

step_timings::~step_timings() { DeleteCriticalSection(&section_); }

double step_timings::local_time(long steps) {
  return ns_per_step(steps, [](long) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    clock_sink = now.wSecond;
  });
}

double step_timings::system_time_as_file_time(long steps) {
  return ns_per_step(steps, [](long) {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    clock_sink = static_cast<WORD>(now.dwLowDateTime);
  });
}

double step_timings::file_time_to_local(long steps) {
  return ns_per_step(steps, [](long i) {
    // The index goes into the low half, so that each step converts a different time and no answer
    // can be computed once for the whole loop.
    FILETIME utc{static_cast<DWORD>(i), 30'000'000}, local;
    FileTimeToLocalFileTime(&utc, &local);
    clock_sink = static_cast<WORD>(local.dwLowDateTime);
  });
}

double step_timings::file_time_to_system_time(long steps) {
  return ns_per_step(steps, [](long i) {
    FILETIME utc{static_cast<DWORD>(i), 30'000'000};
    SYSTEMTIME time;
    FileTimeToSystemTime(&utc, &time);
    clock_sink = time.wSecond;
  });
}

double step_timings::format_message(long steps) {
  char buffer[128];
  return ns_per_step(steps, [&](long i) {
    length_sink = formatter_.message(buffer, sizeof buffer, i);
  });
}

double step_timings::format_header(long steps) {
  char buffer[128];
  SYSTEMTIME now;
  // The clock is read once before the loop, which keeps its cost out of the header's figure.
  GetLocalTime(&now);
  return ns_per_step(steps, [&](long) {
    length_sink = formatter_.header(buffer, sizeof buffer, now);
  });
}

double step_timings::write_line(long steps) {
  return ns_per_step(steps, [this](long) { file_.write(line_, length_); });
}

double step_timings::enter_and_leave(long steps) {
  // The guard lives for one step, so each step takes the section and gives it up again, with no
  // other thread competing.
  return ns_per_step(steps, [this](long) { section_guard hold(section_); });
}

double step_timings::pause(long steps) {
  return ns_per_step(steps, [](long) { YieldProcessor(); });
}

double step_timings::switch_to_thread(long steps) {
  // The call returns zero when no other thread was ready to run, and such steps count in the
  // figure as well.
  return ns_per_step(steps, [](long) { length_sink = SwitchToThread(); });
}

double step_timings::debugger_output(long steps) {
  // This call takes no length and reads up to the terminating zero, where write_line passes
  // length_.
  return ns_per_step(steps, [this](long) { OutputDebugStringA(line_); });
}

}  // namespace side_by_side
