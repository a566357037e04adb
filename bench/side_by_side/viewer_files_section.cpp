// The viewer's log file source: quorrel-view --file beside a plain loop of
// ReadFile that splits the same bytes at CR LF; --follow's delay from a
// line's write to its arrival at the local rsyslog that tools/bench.sh runs,
// and the processor time that an idle --follow takes.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "measure.h"
#include "results_table.h"
#include "section.h"

namespace side_by_side {
namespace {

// Times quorrel-view as a reader of a generated log file against a ReadFile loop in this process,
// then measures how long a line added to a followed log takes to reach a collector's output. The
// section writes the log first, since each reading row opens that same file, then runs the rows in
// turn and judges the row to NUL against the loop. The follow part needs a collector URL from the
// viewer variants: it holds a live log open, starts the viewer on its folder and watches the
// collector's file grow. A log that cannot be written or a miscount returns false; a missing
// collector or a lost probe still returns true.
constexpr long file_lines = 1'000'000;
constexpr int round_count = 7;
// Also the pass mark: the follow goal fails if fewer probes than this arrive.
constexpr int probe_count = 100;
// With the goal of 0.01 of one processor, 5000 ms of idling allow 50 ms of processor time.
constexpr DWORD idle_ms = 5000;

// Owns a process for the length of a scope and ends it if it still runs at the close.
// measure_follow relies on this to stop the viewer it starts.
class child {
 public:
  // The command is taken by value because CreateProcessW may write into the buffer it is given.
  // Handle inheritance is off, so the child does not hold the log that this program has open.
  explicit child(std::wstring command) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    started_ = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                              nullptr, &startup, &info_) != 0;
  }
  ~child() {
    if (!started_) return;
    // A wait of 0 ms only asks whether the process has ended. TerminateProcess returns before the
    // process is gone, so the second wait gives it up to 10 s to let go of its files.
    if (WaitForSingleObject(info_.hProcess, 0) != WAIT_OBJECT_0) {
      TerminateProcess(info_.hProcess, 1);
      WaitForSingleObject(info_.hProcess, 10000);
    }
    CloseHandle(info_.hThread);
    CloseHandle(info_.hProcess);
  }
  child(const child&) = delete;
  child& operator=(const child&) = delete;
  bool started() const { return started_; }
  HANDLE handle() const { return info_.hProcess; }

 private:
  PROCESS_INFORMATION info_{};
  bool started_ = false;
};

// Adds kernel and user time. FILETIME counts units of 100 ns, so 25,000,000 ticks are 2.5 s.
double cpu_seconds(HANDLE process) {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
  auto ticks = [](const FILETIME& t) {
    // The high half is widened to 64 bits before the shift; shifting a 32-bit value by 32 is
    // undefined.
    return static_cast<double>((ULONGLONG{t.dwHighDateTime} << 32) | t.dwLowDateTime);
  };
  return (ticks(kernel) + ticks(user)) / 1e7;
}

// Each line ends in one CR LF, which is what the plain loop counts. The text stays well inside the
// 160 bytes even with a seven-digit number, so the length from snprintf is the length stored.
std::string line_text(long i) {
  char text[160];
  int length = std::snprintf(text, sizeof text,
                             "20240105 13:07:09 INFO [bench.files] -- line %ld of the file "
                             "source's reading row\r\n",
                             i);
  return std::string(text, static_cast<std::size_t>(length));
}

// A log file as the library writes it: write access, read sharing only.
HANDLE create_like_the_library(const std::wstring& path) {
  // CREATE_ALWAYS empties a file left by an earlier run. While this handle is open, a reader must
  // itself allow write sharing, or its open fails with a sharing violation.
  return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Gathers lines into blocks of about 1 MB, so that there is one WriteFile per block and not one
// per line. The first failed or short write ends the loop through good.
bool write_log(const std::wstring& path) {
  HANDLE file = create_like_the_library(path);
  if (file == INVALID_HANDLE_VALUE) return false;
  std::string block;
  bool good = true;
  for (long i = 1; i <= file_lines && good; ++i) {
    block += line_text(i);
    // The last line forces out a block that is not yet full; without this the tail of the file
    // would be missing and the plain loop would count too few lines.
    if (block.size() >= (1 << 20) || i == file_lines) {
      DWORD written = 0;
      good = WriteFile(file, block.data(), static_cast<DWORD>(block.size()), &written, nullptr) &&
             written == block.size();
      block.clear();
    }
  }
  CloseHandle(file);
  return good;
}

// The least that reading the file can cost: 64 KB reads, lines counted at CR LF.
double plain_read_ns_per_line(const std::wstring& path) {
  // Made before the timed part, so that allocating and clearing it does not count as reading.
  std::vector<char> buffer(64 * 1024);
  long lines = 0;
  double ns = bench::time_ns([&] {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    // Carries a CR that ends one block over to the next, as a CR LF pair can straddle two reads.
    // If a block ends in CR and the next starts with LF, the inner loop leaves the pair uncounted
    // and the test before it counts it.
    bool after_cr = false;
    DWORD got = 0;
    while (ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) &&
           got > 0) {
      const char* at = buffer.data();
      const char* end = at + got;
      if (after_cr && *at == '\n') ++lines;
      while ((at = static_cast<const char*>(std::memchr(at, '\r', end - at))) != nullptr) {
        // The bound is tested first: at + 1 may be the end of what was read.
        if (at + 1 < end && at[1] == '\n') ++lines;
        ++at;
      }
      after_cr = end[-1] == '\r';
    }
    CloseHandle(file);
  });
  // A wrong count, or a file that did not open and so gave 0 lines, becomes -1, which the section
  // takes as a failed row.
  return lines == file_lines ? ns / file_lines : -1;
}

// Times the whole life of a viewer process, its start included. The extra text is appended as it
// stands, so it must begin with a space, as " --json" does.
double viewer_ns_per_line(const std::wstring& viewer, const std::wstring& path,
                          const std::wstring& output, const std::wstring& extra) {
  double ns = bench::time_ns([&] {
    child run(L"\"" + viewer + L"\" --file \"" + path + L"\" --output \"" + output + L"\"" +
              extra);
    // Waits ten minutes at most; a viewer that still runs then is ended by the destructor of run.
    if (run.started()) WaitForSingleObject(run.handle(), 600'000);
  });
  return ns / file_lines;
}

// The collector of tools/bench.sh: its URL from the --forward variant, its
// output (forwarded.json) in the folder above this run's.
bool find_collector(const bench_context& context, std::wstring& url, std::wstring& output) {
  for (const std::wstring& variant : context.viewer_variants) {
    const std::wstring forward = L"--forward tcp://";
    // Drops the ten characters of "--forward " and keeps the rest from "tcp:" on, with whatever
    // else the variant holds. If several variants match, the last one wins.
    if (variant.rfind(forward, 0) == 0) url = variant.substr(10);
  }
  std::wstring folder = context.directory;
  while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
  output = folder.substr(0, folder.find_last_of(L"\\/")) + L"\\forwarded.json";
  return !url.empty();
}

// Reads what the collector's output gains from now on. rsyslog makes the
// file with its first message: one that is not there yet is read from its
// start once it appears.
class growing_file {
 public:
  // Starting at the present end keeps messages of earlier runs from matching. The object must
  // therefore exist before the first probe is written.
  explicit growing_file(std::wstring path) : path_(std::move(path)) {
    if (open()) SetFilePointer(file_, 0, nullptr, FILE_END);
  }
  ~growing_file() {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  }
  growing_file(const growing_file&) = delete;
  growing_file& operator=(const growing_file&) = delete;
  // Waits until the text has arrived; false after timeout_ms.
  bool wait_for(const std::string& text, DWORD timeout_ms) {
    ULONGLONG deadline = GetTickCount64() + timeout_ms;
    char buffer[16 * 1024];
    for (;;) {
      DWORD got = 0;
      // Tries the open again on each pass until the file appears. At the end of the file ReadFile
      // succeeds with 0 bytes, and the next pass reads on from the same position.
      if (file_ != INVALID_HANDLE_VALUE || open())
        while (ReadFile(file_, buffer, sizeof buffer, &got, nullptr) && got > 0)
          seen_.append(buffer, got);
      // The search covers all the text kept, because a message may arrive split over two reads.
      std::size_t at = seen_.find(text);
      if (at != std::string::npos) {
        // Drops the match and everything before it, so messages have to be awaited in the order in
        // which they arrive.
        seen_.erase(0, at + text.size());
        return true;
      }
      // Tested after the read and the search, so even a timeout of 0 gets one full look.
      if (GetTickCount64() > deadline) return false;
      // This pause is part of the measured delay, which is therefore no finer than the polling.
      Sleep(1);
    }
  }

 private:
  // Write and delete sharing let the collector go on using the file while it is read here.
  bool open() {
    file_ = CreateFileW(path_.c_str(), GENERIC_READ,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    return file_ != INVALID_HANDLE_VALUE;
  }
  std::wstring path_;
  HANDLE file_ = INVALID_HANDLE_VALUE;
  std::string seen_;
};

// One delay for each probe that arrived, up to the first that did not; the share stays at -1 if
// the idle time was not measured.
struct follow_figures {
  std::vector<double> delays_ms;
  double idle_cpu_share = -1;
};

follow_figures measure_follow(const std::wstring& viewer, const std::wstring& folder,
                              const std::wstring& url, const std::wstring& output) {
  follow_figures figures;
  std::wstring live = folder + L"\\live";
  CreateDirectoryW(live.c_str(), nullptr);
  // The live log exists before the viewer starts and stays open throughout, as a running program's
  // log would.
  HANDLE file = create_like_the_library(live + L"\\bench_20240105_130709.log");
  if (file == INVALID_HANDLE_VALUE) return figures;
  growing_file arrived(output);
  child follow(L"\"" + viewer + L"\" --follow \"" + live + L"\" --forward " + url +
               L" --output NUL");
  if (!follow.started()) {
    CloseHandle(file);
    return figures;
  }
  Sleep(2000);  // started, the folder listed, the file open
  char tag[32];
  // The process ID tells this run's probes from those of other runs in the same collector.
  std::snprintf(tag, sizeof tag, "%lu", GetCurrentProcessId());
  for (int i = 0; i < probe_count; ++i) {
    std::string message = std::string("follow probe ") + tag + " " + std::to_string(i);
    std::string line = "20240105 13:07:09 INFO [bench.follow] -- " + message + "\r\n";
    double start = bench::now_ns();
    DWORD written = 0;
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    // The closing quote is expected right after the message in the collector's output; it keeps
    // probe 1 from matching the start of probe 10. The first probe not seen within 5 s ends the
    // series.
    if (!arrived.wait_for(message + "\"", 5000)) break;
    figures.delays_ms.push_back((bench::now_ns() - start) / 1e6);
    Sleep(20);
  }
  // The viewer's start and the probes have already cost processor time, so only the difference
  // over the idle time is used.
  double before = cpu_seconds(follow.handle());
  double idle_start = bench::now_ns();
  Sleep(idle_ms);
  // Divides by the time that really passed and not by idle_ms, as Sleep may run over: 0.025 s of
  // processor time in 5 s give 0.005.
  figures.idle_cpu_share = std::max(
      0.0, (cpu_seconds(follow.handle()) - before) / ((bench::now_ns() - idle_start) / 1e9));
  CloseHandle(file);
  return figures;
}

// Nearest rank on a sorted copy; values must not be empty. With 100 values, 0.5 gives index 50,
// 0.99 gives 98 (98.51 cut off) and 1.0 gives 99, the largest.
double percentile(std::vector<double> values, double share) {
  std::sort(values.begin(), values.end());
  std::size_t at = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
  return values[at];
}

}  // namespace

bool run_viewer_files_section(const bench_context& context, goal_list& goals) {
  std::wstring folder = context.directory + L"\\viewer_files";
  CreateDirectoryW(folder.c_str(), nullptr);
  // The viewer is looked for beside this program: C:\b\bench.exe gives C:\b\quorrel-view.exe.
  std::wstring viewer =
      context.program.substr(0, context.program.rfind(L'\\')) + L"\\quorrel-view.exe";
  std::wstring log = folder + L"\\bench_20240105_130709.log";
  if (!write_log(log)) {
    std::printf("cannot write %ls\n", log.c_str());
    return false;
  }
  contender_list list;
  // The pointers from add are used after later adds and after the runs, so the list has to keep
  // its contenders in place. The callbacks hold log, viewer and folder by reference, which must
  // outlive the runs.
  contender* plain = list.add("plain ReadFile loop, split at CR LF",
                              [&] { return plain_read_ns_per_line(log); });
  // Reading, shown as text and the text dropped: the output's own cost is
  // the same for any reader, so this row is judged.
  contender* reading = list.add("quorrel-view --file, text to NUL", [&] {
    return viewer_ns_per_line(viewer, log, L"NUL", L"");
  });
  list.add("quorrel-view --file, text to a file", [&] {
    return viewer_ns_per_line(viewer, log, folder + L"\\shown.txt", L"");
  });
  list.add("quorrel-view --file --json, to a file", [&] {
    return viewer_ns_per_line(viewer, log, folder + L"\\shown.json", L" --json");
  });
  warm_up(list.order());
  run_interleaved(list.order(), round_count);
  if (plain->ns.best() < 0) {
    std::printf("warning: the plain loop did not count %ld lines\n", file_lines);
    return false;
  }
  table_section table{"The viewer's files: ns per line of a log file of " +
                          std::to_string(file_lines) + " lines (" + std::to_string(round_count) +
                          " rounds)",
                      {"speed / plain"}};
  for (contender* c : list.order())
    table.rows.push_back({c->label, &c->ns, {c == plain ? no_ratio : speed_ratio(c->ns, plain->ns)}});
  print_table(stdout, {table});
  std::printf("  quorrel-view: a process started for each round, its start included; the plain "
              "loop runs in this one.\n");
  // At 0.5 the viewer may take twice the loop's time: 200 ns per line beside 100 ns just passes.
  goals.at_least("quorrel-view --file lines per second (to NUL) / a plain ReadFile loop",
                 speed_ratio(reading->ns, plain->ns), 0.5);

  std::wstring url, output;
  const std::string follow_goal = "quorrel-view --follow idle: CPU, share of one";
  // Without a collector the goal is recorded as unmeasured, not failed, and the reading rows still
  // stand.
  if (!find_collector(context, url, output)) {
    std::printf("no local rsyslog (tools/bench.sh runs one): the --follow rows are left out\n");
    goals.unmeasured(follow_goal, "<= 0.01", "no local rsyslog");
    return true;
  }
  follow_figures follow = measure_follow(viewer, folder, url, output);
  // Leaving here unless every probe arrived also means that percentile is not called on an empty
  // list.
  if (follow.delays_ms.size() < static_cast<std::size_t>(probe_count)) {
    std::printf("warning: %zu of %d --follow probes reached the collector\n",
                follow.delays_ms.size(), probe_count);
    goals.add(follow_goal, "failed", "<= 0.01", false);
    return true;
  }
  std::printf("quorrel-view --follow --forward %ls: a line's write to its arrival in rsyslog's "
              "output, %d lines 20 ms apart: median %.2f ms, p99 %.2f ms, most %.2f ms\n",
              url.c_str(), probe_count, percentile(follow.delays_ms, 0.5),
              percentile(follow.delays_ms, 0.99), percentile(follow.delays_ms, 1.0));
  std::printf("quorrel-view --follow idle for %.0f s: %.3f %% of one CPU\n", idle_ms / 1000.0,
              follow.idle_cpu_share * 100);
  goals.at_most(follow_goal, follow.idle_cpu_share, 0.01);
  return true;
}

}  // namespace side_by_side
