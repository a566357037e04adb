// The threads section: threads writing file lines at once. quorrel beside the
// baselines of a lock around one WriteFile of the finished line: a plain
// CRITICAL_SECTION, the same with a spin count, and an SRW lock; at 1 to 64
// threads, with every CPU and again with the process held to two CPUs and to
// one. Each run
// lets its threads write for a fixed window and gives the rate of all threads
// together, the latency of one call (p50, p99, p99.9, max), the fairness
// (least over most lines per thread in the window) and the CPU time per line
// (GetProcessTimes, user and kernel). These rows judge quorrel's lock.
#include <windows.h>
#include <x86intrin.h>

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "../bench_clock.h"
#include "latency_histogram.h"
#include "line_text.h"
#include "plain_contenders.h"
#include "section.h"

namespace side_by_side {
namespace {

constexpr int round_count = 5;
constexpr int window_ms = 400;
constexpr int all_thread_counts[] = {1, 2, 4, 8, 16, 32, 64};
// The process is run with every CPU, then held to two, then to one.
constexpr int all_held_cpu_counts[] = {0, 2, 1};

// The thread counts and CPU holds of this run: every one, or those asked for
// (one thread always, as every share is over it).
struct run_plan {
  std::vector<int> thread_counts;
  std::vector<int> held_cpu_counts;

  explicit run_plan(const bench_context& context) {
    for (int threads : all_thread_counts)
      if (threads == 1 || context.thread_counts.empty() || listed(context.thread_counts, threads))
        thread_counts.push_back(threads);
    for (int cpus : all_held_cpu_counts)
      if (context.held_cpus.empty() || listed(context.held_cpus, cpus)) held_cpu_counts.push_back(cpus);
  }
  static bool listed(const std::vector<int>& list, int value) {
    for (int v : list)
      if (v == value) return true;
    return false;
  }
};
constexpr DWORD section_spin_count = 4000;

enum class lock_kind { quorrel, plain_section, spinning_section, srw_lock };
constexpr lock_kind lock_kinds[] = {lock_kind::quorrel, lock_kind::plain_section,
                                    lock_kind::spinning_section, lock_kind::srw_lock};

const char* name_of(lock_kind kind) {
  switch (kind) {
    case lock_kind::quorrel: return "quorrel, file only";
    case lock_kind::plain_section: return "baseline: CRITICAL_SECTION + WriteFile";
    case lock_kind::spinning_section: return "baseline: the same, spin count 4000";
    case lock_kind::srw_lock: return "baseline: SRW lock + WriteFile";
  }
  return "";
}

// One contender at one thread count, over the rounds.
struct thread_figures {
  lock_kind kind;
  int threads;
  int cpus;  // 0: every CPU of the machine
  bench::rounds lines_per_s{}, p50_ns{}, p99_ns{}, p999_ns{}, max_ns{}, fairness{},
      cpu_ns_per_line{};
};

// What the threads of one run share.
struct shared_run {
  lock_kind kind;
  const quorrel_api* api;
  logger* target;
  HANDLE file;
  CRITICAL_SECTION* section;  // the plain or the spinning one
  SRWLOCK* srw;
  const char* line;
  int line_length;
  HANDLE gate;  // manual-reset: opened once every thread waits at it
  volatile LONG ready;
  volatile LONG stop;
};

struct worker {
  shared_run* run;
  long lines = 0;
  latency_histogram latency;
};

void write_line(shared_run& r, long i) {
  DWORD written = 0;
  switch (r.kind) {
    case lock_kind::quorrel:
      r.api->write_log(r.target, ZOV_INFO, message_format, request_number(i), served_ms(i), host);
      return;
    case lock_kind::plain_section:
    case lock_kind::spinning_section:
      EnterCriticalSection(r.section);
      WriteFile(r.file, r.line, static_cast<DWORD>(r.line_length), &written, nullptr);
      LeaveCriticalSection(r.section);
      return;
    case lock_kind::srw_lock:
      AcquireSRWLockExclusive(r.srw);
      WriteFile(r.file, r.line, static_cast<DWORD>(r.line_length), &written, nullptr);
      ReleaseSRWLockExclusive(r.srw);
      return;
  }
}

DWORD WINAPI write_until_stopped(void* argument) {
  worker& w = *static_cast<worker*>(argument);
  shared_run& r = *w.run;
  InterlockedIncrement(&r.ready);
  WaitForSingleObject(r.gate, INFINITE);
  long i = 0;
  while (r.stop == 0) {
    std::uint64_t start = __rdtsc();
    write_line(r, i);
    w.latency.add(__rdtsc() - start);
    ++i;
  }
  w.lines = i;
  return 0;
}

double process_cpu_ns() {
  FILETIME created, exited, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  auto ns = [](const FILETIME& t) {
    return static_cast<double>(static_cast<std::uint64_t>(t.dwHighDateTime) << 32 |
                               t.dwLowDateTime) * 100.0;
  };
  return ns(kernel) + ns(user);
}

// The baselines' file, locks and finished line, shared by every run.
class thread_runs {
 public:
  thread_runs(const quorrel_api& api, logger* target, const std::wstring& directory)
      : api_(api), target_(target) {
    file_ = CreateFileW((directory + L"\\threads_baseline.log").c_str(), GENERIC_WRITE,
                        FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    InitializeCriticalSection(&plain_);  // the default, as most hosts make it
    InitializeCriticalSectionAndSpinCount(&spinning_, section_spin_count);
    SYSTEMTIME now;
    GetLocalTime(&now);
    line_length_ = msvcrt_formatter().line(line_, sizeof line_, now, 0);
  }
  ~thread_runs() {
    DeleteCriticalSection(&spinning_);
    DeleteCriticalSection(&plain_);
    if (is_open()) CloseHandle(file_);
  }
  thread_runs(const thread_runs&) = delete;
  thread_runs& operator=(const thread_runs&) = delete;

  bool is_open() const { return file_ != INVALID_HANDLE_VALUE; }

  // One window of the figures' thread count; adds to the figures.
  bool run(thread_figures& figures) {
    // The baselines start each run with an empty file: quorrel's log grows
    // by no more than its own runs' lines meanwhile.
    SetFilePointer(file_, 0, nullptr, FILE_BEGIN);
    SetEndOfFile(file_);
    shared_run r{figures.kind, &api_, target_, file_,
                 figures.kind == lock_kind::spinning_section ? &spinning_ : &plain_,
                 &srw_, line_, line_length_, CreateEventW(nullptr, TRUE, FALSE, nullptr), 0, 0};
    if (r.gate == nullptr) return false;
    std::vector<std::unique_ptr<worker>> workers;
    std::vector<HANDLE> threads;
    for (int t = 0; t < figures.threads; ++t) {
      workers.push_back(std::make_unique<worker>());
      workers.back()->run = &r;
      HANDLE h = CreateThread(nullptr, 0, write_until_stopped, workers.back().get(), 0, nullptr);
      if (h == nullptr) break;
      threads.push_back(h);
    }
    bool all_started = static_cast<int>(threads.size()) == figures.threads;
    while (r.ready < static_cast<LONG>(threads.size())) Sleep(1);
    Sleep(5);  // from counted to waiting at the gate

    double cpu_start = process_cpu_ns();
    std::uint64_t ticks_start = __rdtsc();
    double start = bench::now_ns();
    SetEvent(r.gate);
    Sleep(static_cast<DWORD>(window_ms));
    InterlockedExchange(&r.stop, 1);
    for (HANDLE h : threads) WaitForSingleObject(h, INFINITE);
    double elapsed = bench::now_ns() - start;
    double ticks_per_ns = static_cast<double>(__rdtsc() - ticks_start) / elapsed;
    double cpu = process_cpu_ns() - cpu_start;
    for (HANDLE h : threads) CloseHandle(h);
    CloseHandle(r.gate);
    if (!all_started) return false;

    latency_histogram all;
    long total = 0, least = workers.front()->lines, most = 0;
    for (const auto& w : workers) {
      all.merge(w->latency);
      total += w->lines;
      least = w->lines < least ? w->lines : least;
      most = w->lines > most ? w->lines : most;
    }
    if (total == 0) return false;
    figures.lines_per_s.add(static_cast<double>(total) * 1e9 / elapsed);
    figures.p50_ns.add(all.quantile_ticks(0.5) / ticks_per_ns);
    figures.p99_ns.add(all.quantile_ticks(0.99) / ticks_per_ns);
    figures.p999_ns.add(all.quantile_ticks(0.999) / ticks_per_ns);
    figures.max_ns.add(all.max_ticks() / ticks_per_ns);
    figures.fairness.add(static_cast<double>(least) / static_cast<double>(most));
    figures.cpu_ns_per_line.add(cpu / static_cast<double>(total));
    return true;
  }

 private:
  quorrel_api api_;
  logger* target_;
  HANDLE file_;
  CRITICAL_SECTION plain_;
  CRITICAL_SECTION spinning_;
  SRWLOCK srw_ = SRWLOCK_INIT;
  char line_[128];
  int line_length_;
};

// Holds the process to its first `count` CPUs; the count it got, 0 when refused.
int hold_to_cpus(int count) {
  DWORD_PTR process_mask = 0, system_mask = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask)) return 0;
  DWORD_PTR held = 0;
  int taken = 0;
  for (int bit = 0; bit < static_cast<int>(8 * sizeof(DWORD_PTR)) && taken < count; ++bit)
    if (system_mask & (DWORD_PTR{1} << bit)) {
      held |= DWORD_PTR{1} << bit;
      ++taken;
    }
  if (taken < count || !SetProcessAffinityMask(GetCurrentProcess(), held)) return 0;
  GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask);
  return process_mask == held ? taken : 0;
}

void release_cpus() {
  DWORD_PTR process_mask = 0, system_mask = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask))
    SetProcessAffinityMask(GetCurrentProcess(), system_mask);
}

std::string cpus_name(int cpus) {
  if (cpus == 0) return "every CPU";
  return cpus == 1 ? "held to one CPU" : "held to " + std::to_string(cpus) + " CPUs";
}

class thread_table {
 public:
  explicit thread_table(const run_plan& plan) : plan_(plan) {
    for (int cpus : plan.held_cpu_counts)
      for (int threads : plan.thread_counts)
        for (lock_kind kind : lock_kinds) all_.push_back({kind, threads, cpus});
  }
  std::vector<thread_figures*> at(int cpus) {
    std::vector<thread_figures*> figures;
    for (thread_figures& f : all_)
      if (f.cpus == cpus) figures.push_back(&f);
    return figures;
  }
  const thread_figures& find(lock_kind kind, int threads, int cpus) const {
    for (const thread_figures& f : all_)
      if (f.kind == kind && f.threads == threads && f.cpus == cpus) return f;
    return all_.front();
  }
  // Ratios between rows of the same rounds: the median of each round's own
  // ratio, as a change of the machine's load moves both figures of a round.
  template <class RoundRatio>
  double paired(RoundRatio ratio) const {
    bench::rounds ratios;
    for (std::size_t r = 0; r < all_.front().lines_per_s.count(); ++r) ratios.add(ratio(r));
    return ratios.count() > 0 ? ratios.median() : 0.0 / 0.0;
  }
  // Lines per second over the same contender's with one thread.
  double share(lock_kind kind, int threads, int cpus) const {
    const thread_figures &n = find(kind, threads, cpus), &one = find(kind, 1, cpus);
    return paired([&](std::size_t r) { return n.lines_per_s[r] / one.lines_per_s[r]; });
  }
  // CPU per line over the same contender's with one thread.
  double cpu_growth(lock_kind kind, int threads, int cpus) const {
    const thread_figures &n = find(kind, threads, cpus), &one = find(kind, 1, cpus);
    return paired([&](std::size_t r) { return n.cpu_ns_per_line[r] / one.cpu_ns_per_line[r]; });
  }

  void print(int cpus) const {
    std::printf("\nThreads writing file lines, %s: %d rounds of a %d ms window per row\n",
                cpus_name(cpus).c_str(), round_count, window_ms);
    std::printf("  %-40s %4s %9s %6s %8s %8s %8s %8s %11s %7s %6s\n", "", "thr", "lines/s",
                "/1thr", "p50 us", "p99 us", "p99.9 us", "max us", "least/most", "CPU us",
                "/1thr");
    for (lock_kind kind : lock_kinds)
      for (int threads : plan_.thread_counts) {
        const thread_figures& f = find(kind, threads, cpus);
        if (f.lines_per_s.count() == 0) continue;
        std::printf("  %-40s %4d %9.0f %6.2f %8.1f %8.1f %8.1f %8.0f %11.2f %7.2f %6.1f\n",
                    threads == 1 ? name_of(kind) : "", threads, f.lines_per_s.median(),
                    share(kind, threads, cpus), f.p50_ns.median() / 1e3, f.p99_ns.median() / 1e3,
                    f.p999_ns.median() / 1e3, f.max_ns.median() / 1e3, f.fairness.median(),
                    f.cpu_ns_per_line.median() / 1e3, cpu_growth(kind, threads, cpus));
      }
  }

  // A figure of quorrel's over the plain section's, round by round.
  template <class Figure>
  double over_plain(int threads, int cpus, Figure figure) const {
    const thread_figures &q = find(lock_kind::quorrel, threads, cpus),
                         &s = find(lock_kind::plain_section, threads, cpus);
    return paired([&](std::size_t r) { return figure(q, r) / figure(s, r); });
  }

  // quorrel's goals at 2 to 64 threads (1 to 64 held to one CPU): each
  // goal's worst thread count.
  void add_goals(int cpus, goal_list& goals) const {
    const std::string where = "threads (" + cpus_name(cpus) + "): ";
    struct criterion {
      const char* row;
      double (*value)(const thread_table&, int threads, int cpus);
      bool at_most;
      double aim;
    };
    const criterion every_cpu_count[] = {
        {"lines per second / one thread's",
         [](const thread_table& t, int n, int c) { return t.share(lock_kind::quorrel, n, c); },
         false, 0.8},
        {"least / busiest thread's lines",
         [](const thread_table& t, int n, int c) {
           return t.find(lock_kind::quorrel, n, c).fairness.median();
         },
         false, 0.5},
        {"p99.9 latency / plain section's",
         [](const thread_table& t, int n, int c) {
           return t.over_plain(n, c, [](const thread_figures& f, std::size_t r) { return f.p999_ns[r]; });
         },
         true, 1.0},
        {"max latency / plain section's",
         [](const thread_table& t, int n, int c) {
           return t.over_plain(n, c, [](const thread_figures& f, std::size_t r) { return f.max_ns[r]; });
         },
         true, 1.0},
        {"CPU per line, x its 1 thread's, / plain section's",
         [](const thread_table& t, int n, int c) {
           return t.cpu_growth(lock_kind::quorrel, n, c) /
                  t.cpu_growth(lock_kind::plain_section, n, c);
         },
         true, 1.0},
    };
    // The baselines write a finished line and quorrel formats its own, so one
    // CPU compares what each keeps of its own one thread's lines.
    const criterion one_cpu[] = {
        {"lines per second / one thread's, / plain section's same",
         [](const thread_table& t, int n, int c) {
           return t.share(lock_kind::quorrel, n, c) / t.share(lock_kind::plain_section, n, c);
         },
         false, 1.0},
    };
    bool held_to_one = cpus == 1;
    const criterion* begin = held_to_one ? std::begin(one_cpu) : std::begin(every_cpu_count);
    const criterion* end = held_to_one ? std::end(one_cpu) : std::end(every_cpu_count);
    for (const criterion* c = begin; c != end; ++c) {
      double worst = c->at_most ? 0 : 1e300;
      int worst_threads = 0;
      for (int threads : plan_.thread_counts) {
        if (threads == 1 && !held_to_one) continue;
        double v = c->value(*this, threads, cpus);
        if (c->at_most ? v > worst : v < worst) {
          worst = v;
          worst_threads = threads;
        }
      }
      std::string row = where + c->row + ", worst of " + (held_to_one ? "1" : "2") +
                        "-64 threads: " + std::to_string(worst_threads);
      if (c->at_most)
        goals.at_most(row, worst, c->aim);
      else
        goals.at_least(row, worst, c->aim);
    }
  }

 private:
  const run_plan& plan_;
  std::vector<thread_figures> all_;
};

}  // namespace

bool run_threads_section(const bench_context& context, goal_list& goals) {
  // The logger "bench" writes to the log file alone (set up by quorrel_contenders).
  logger* target = context.api.get_logger(logger_name);
  thread_runs runs(context.api, target, context.directory);
  if (target == nullptr || !runs.is_open()) {
    std::printf("cannot create the threads section's file in the folder\n");
    return false;
  }
  run_plan plan(context);
  thread_table table(plan);
  bool held_to[3] = {true, false, false};  // by the number of CPUs; 0: every CPU
  for (int round = 0; round < round_count; ++round)
    for (int cpus : plan.held_cpu_counts) {
      if (cpus != 0 && !(held_to[cpus] = hold_to_cpus(cpus) == cpus)) {
        release_cpus();
        continue;
      }
      // Each round starts one run further on, so that none always follows the same.
      std::vector<thread_figures*> figures = table.at(cpus);
      for (std::size_t k = 0; k < figures.size(); ++k)
        if (!runs.run(*figures[(k + static_cast<std::size_t>(round)) % figures.size()])) {
          std::printf("cannot start the threads of a run\n");
          if (cpus != 0) release_cpus();
          return false;
        }
      if (cpus != 0) release_cpus();
    }
  for (int cpus : plan.held_cpu_counts) {
    if (!held_to[cpus]) {
      std::printf("\nthe process could not be held to %d CPUs\n", cpus);
      goals.unmeasured("threads (" + cpus_name(cpus) + ")", "see every CPU", "affinity refused");
      continue;
    }
    table.print(cpus);
    table.add_goals(cpus, goals);
  }
  std::printf("  /1thr: over the same contender's figure with one thread, the median of each "
              "round's own ratio.\n  least/most: the fewest lines of one thread over the most, "
              "in the window.\n  A quorrel call includes "
              "formatting its message outside the lock; a baseline call holds its lock around "
              "the write alone.\n");
  return true;
}

}  // namespace side_by_side
