// quorrel beside the limit of one WriteFile per line, a hand-written loop,
// spdlog and fprintf, in one run under Wine, with rounds interleaved.
//
// Usage: side_by_side.exe <folder for the files>
// Standard output of the process is pointed at a file in that folder before
// quorrel.dll is loaded, so that the row with standard output writes to a
// redirected stream; the table goes to the stream the program started with.
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "line_text.h"
#include "measure.h"
#include "plain_contenders.h"
#include "quorrel_contenders.h"
#include "report.h"
#include "spdlog_contenders.h"
#include "step_timing.h"

namespace side_by_side {
namespace {

constexpr int round_count = 15;
constexpr long lines_per_round = 10'000;
constexpr long debugger_lines_per_round = 1'000;  // about 65 us each under Wine
constexpr long thread_lines_per_round = 16'000;   // shared by the threads
constexpr long calls_per_round = 5'000'000;
constexpr long steps_per_round = 10'000;
constexpr long debugger_steps_per_round = 1'000;
constexpr long lookups_per_round = 200'000;
constexpr int thread_counts[] = {1, 2, 4, 8, 16};
constexpr int hand_off_threads = 8;
constexpr DWORD hand_off_spin_count = 4000;

std::wstring wide(const char* text) {
  wchar_t buffer[MAX_PATH];
  if (MultiByteToWideChar(CP_ACP, 0, text, -1, buffer, MAX_PATH) == 0) return L"";
  return buffer;
}

// Standard output from now on, for quorrel.dll, goes to a file in the folder.
bool redirect_standard_output(const std::wstring& directory) {
  HANDLE file = CreateFileW((directory + L"\\standard_output.log").c_str(), GENERIC_WRITE,
                            FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  return file != INVALID_HANDLE_VALUE && SetStdHandle(STD_OUTPUT_HANDLE, file);
}

// Bytes in a file of the folder; -1 when it is missing.
long long file_bytes(const std::wstring& directory, const wchar_t* pattern) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((directory + L"\\" + pattern).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return -1;
  FindClose(search);
  return static_cast<long long>(found.nFileSizeHigh) << 32 | found.nFileSizeLow;
}

// Figures are only worth comparing when every contender wrote whole lines of
// the same length; quorrel's file also holds the root logger's shorter lines.
bool files_hold_whole_lines(const std::wstring& directory) {
  bool whole = true;
  for (const wchar_t* name : {L"limit.log", L"limit_threads.log", L"limit_spin.log",
                              L"hand_written.log", L"fprintf.log", L"spdlog_flush.log",
                              L"spdlog_buffered.log", L"spdlog_threads.log"}) {
    long long bytes = file_bytes(directory, name);
    if (bytes <= 0 || bytes % line_bytes != 0) {
      std::printf("warning: %ls holds %lld bytes, not lines of %d bytes\n", name, bytes,
                  line_bytes);
      whole = false;
    }
  }
  if (file_bytes(directory, L"side_by_side_*.log") <= 0) {
    std::printf("warning: quorrel wrote no log file\n");
    whole = false;
  }
  return whole;
}

// The contenders, in the order of the first round.
class contender_list {
 public:
  contender* add(std::string label, std::function<double()> ns_per_unit) {
    all_.push_back(
        std::make_unique<contender>(contender{std::move(label), std::move(ns_per_unit)}));
    return all_.back().get();
  }
  std::vector<contender*> order() const {
    std::vector<contender*> order;
    for (const auto& c : all_) order.push_back(c.get());
    return order;
  }

 private:
  std::vector<std::unique_ptr<contender>> all_;
};

std::string threads_suffix(int count) {
  return ", " + std::to_string(count) + (count == 1 ? " thread" : " threads");
}

int run(const std::wstring& directory) {
  if (!redirect_standard_output(directory)) {
    std::printf("cannot create a file in the folder given\n");
    return 1;
  }
  quorrel_api api;
  if (const char* missing = load_libraries(api)) {
    std::printf("cannot load %s\n", missing);
    return 1;
  }
  if (api.set_log_dir(reinterpret_cast<const zov_char16*>(directory.c_str())) != 1) {
    std::printf("zov_set_log_dir refused the folder\n");
    return 1;
  }
  quorrel_contenders quorrel(api);
  spdlog_contenders spdlog(directory);
  limit_loop limit(directory + L"\\limit.log", 0);
  limit_loop limit_threads(directory + L"\\limit_threads.log", 0);
  limit_loop limit_spin(directory + L"\\limit_spin.log", hand_off_spin_count);
  hand_written_loop hand_written(directory + L"\\hand_written.log");
  fprintf_loop fprintf_file(directory + L"\\fprintf.log");
  step_timings steps(directory);
  if (!spdlog.ok() || !limit.is_open() || !limit_threads.is_open() || !limit_spin.is_open() ||
      !hand_written.is_open() || !fprintf_file.is_open() || !steps.is_open()) {
    std::printf("cannot create the contenders' files in the folder\n");
    return 1;
  }

  contender_list list;
  measured_rows rows{};
  const long n = lines_per_round, calls = calls_per_round;
  rows.limit = list.add("one WriteFile per line (the limit)", [&] { return limit.ns_per_line(n); });
  rows.hand_written = list.add("hand-written: GetLocalTime, msvcrt, WriteFile",
                               [&] { return hand_written.ns_per_line(n); });
  rows.file_only = list.add("quorrel, file only", [&] { return quorrel.file_only(n); });
  rows.file_and_stdout = list.add("quorrel, file and redirected stdout",
                                  [&] { return quorrel.file_and_standard_output(n); });
  rows.root = list.add("quorrel root logger as it starts (*)",
                       [&] { return quorrel.default_root(debugger_lines_per_round); });
  rows.spdlog = list.add("spdlog basic file sink, flush every line",
                         [&] { return spdlog.flush_every_line(n); });
  rows.spdlog_buffered =
      list.add("spdlog basic file sink, buffered", [&] { return spdlog.buffered(n); });
  rows.fprintf_flush = list.add("msvcrt fprintf + fflush, file opened \"wb\"",
                                [&] { return fprintf_file.ns_per_line(n); });

  rows.empty_call = list.add("empty export of the same shape (the limit)",
                             [&] { return quorrel.empty_call(calls); });
  rows.rejected = list.add("quorrel zov_write_log, level above thresholds",
                           [&] { return quorrel.rejected(calls); });
  rows.spdlog_rejected =
      list.add("spdlog logger->debug at level info", [&] { return spdlog.rejected(calls); });

  const long shared = thread_lines_per_round;
  for (int count : thread_counts) {
    std::string suffix = threads_suffix(count);
    rows.threads.push_back(
        {count,
         list.add("limit: CRITICAL_SECTION + WriteFile" + suffix,
                  [&, count] { return limit_threads.ns_per_line_threads(count, shared); }),
         list.add("quorrel, file only" + suffix,
                  [&, count] { return quorrel.file_only_threads(count, shared); }),
         list.add("spdlog, one logger, flush every line" + suffix,
                  [&, count] { return spdlog.flush_every_line_threads(count, shared); })});
  }
  rows.spin_threads = hand_off_threads;
  rows.spin = list.add("limit, spin count 4000" + threads_suffix(hand_off_threads),
                       [&] { return limit_spin.ns_per_line_threads(hand_off_threads, shared); });

  const long s = steps_per_round;
  rows.steps = {
      list.add("GetLocalTime", [&] { return steps.local_time(s); }),
      list.add("GetSystemTimeAsFileTime", [&] { return steps.system_time_as_file_time(s); }),
      list.add("_vsnprintf_l of the message (33 bytes)", [&] { return steps.format_message(s); }),
      list.add("_vsnprintf_l of the header (34 bytes)", [&] { return steps.format_header(s); }),
      list.add("WriteFile of the 69-byte line", [&] { return steps.write_line(s); }),
      list.add("EnterCriticalSection + Leave, one thread",
               [&] { return steps.enter_and_leave(s); }),
      list.add("OutputDebugStringA, no debugger",
               [&] { return steps.debugger_output(debugger_steps_per_round); }),
  };

  warm_up(list.order());
  run_interleaved(list.order(), round_count);
  rows.registry = measure_registry(api, round_count, lookups_per_round);
  if (rows.registry.empty()) {
    std::printf("spdlog refused a logger name\n");
    return 1;
  }
  spdlog.flush();
  if (!files_hold_whole_lines(directory)) return 1;

  SYSTEM_INFO system;
  GetSystemInfo(&system);
  std::printf("quorrel side by side: %d rounds, contenders interleaved; median, min and max of the "
              "rounds; %lu CPUs\n", round_count, system.dwNumberOfProcessors);
  std::printf("%ld lines per round (%ld for the root logger, %ld shared by the threads), "
              "%ld calls, %ld steps, %ld look-ups\n", lines_per_round, debugger_lines_per_round,
              thread_lines_per_round, calls_per_round, steps_per_round, lookups_per_round);
  print_report(rows);
  return 0;
}

}  // namespace
}  // namespace side_by_side

int main(int argc, char** argv) {
  if (argc != 2) {
    std::printf("usage: side_by_side <folder for the files>\n");
    return 2;
  }
  std::wstring directory = side_by_side::wide(argv[1]);
  if (directory.empty()) {
    std::printf("the folder name cannot be read\n");
    return 2;
  }
  return side_by_side::run(directory);
}
