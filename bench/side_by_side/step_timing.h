// Each step of a file line timed alone, to show where a line's time goes under
// Wine: the clock, msvcrt's formatting, the lock, the write, the debugger channel.
#pragma once

#include <string>

#include "plain_contenders.h"

namespace side_by_side {

class step_timings {
 public:
  explicit step_timings(const std::wstring& directory);
  ~step_timings();
  step_timings(const step_timings&) = delete;
  step_timings& operator=(const step_timings&) = delete;

  bool is_open() const { return file_.is_open(); }
  // ns per step, each over `steps` repetitions.
  double local_time(long steps);
  double system_time_as_file_time(long steps);
  double file_time_to_local(long steps);
  double file_time_to_system_time(long steps);
  double format_message(long steps);
  double format_header(long steps);
  double write_line(long steps);
  double enter_and_leave(long steps);
  double pause(long steps);
  double switch_to_thread(long steps);
  double debugger_output(long steps);

 private:
  bench_file file_;
  msvcrt_formatter formatter_;
  CRITICAL_SECTION section_;
  char line_[128];
  int length_;
};

}  // namespace side_by_side
