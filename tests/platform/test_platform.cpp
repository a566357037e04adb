// The platform services in memory, recording every request; see test_platform.h.
#include "test_platform.h"

#include "loggers/logger_registry.h"
#include "output/log_writer.h"
#include "platform/conversion_call.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <chrono>
#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace quorrel::test_platform {
namespace {

// Serves the library's platform calls from process memory, recording requests and failing chosen
// ones. A typical service first overwrites the calling thread's error codes, then takes this
// mutex, asks call_fails whether its armed countdown ends here, and changes the one state object.
// Allocation faults, spinner control and yield counts are atomics outside that object, and ended
// thread ids have a separate mutex. Clock, debugger and exit handlers are taken out under the
// mutex but run after its release, so they may block or call services from other threads. Waiting,
// yielding and the steady clock use the real Linux host.
std::recursive_mutex& guard() {
  static std::recursive_mutex m;
  return m;
}

// Thread ids as a system gives them: from 1, never reused, each marked ended
// when its thread ends.
std::mutex& ended_threads_guard() {
  static std::mutex m;
  return m;
}
std::set<std::uint32_t>& ended_threads() {
  static std::set<std::uint32_t> ids;
  return ids;
}
std::atomic<std::uint32_t> last_thread_id{0};
// An id is drawn when a thread first uses this_thread, and the destructor records it as ended. A
// thread that never touches this_thread has no id and is never marked.
struct thread_identity {
  std::uint32_t id = ++last_thread_id;
  ~thread_identity() {
    std::lock_guard<std::mutex> ended_guard(ended_threads_guard());
    ended_threads().insert(id);
  }
};
thread_local thread_identity this_thread;

std::atomic<bool> process_ends{false};
std::atomic<bool> random_yields{false};
// Spinners stopped in their first pause: to the lock, threads that ended there.
std::atomic<int> spinners_to_stop{0};
std::atomic<int> stopped_spinners{0};
// Shared by all stopped spinners: one store of true frees them together.
std::atomic<bool> stopped_spinners_go_on{false};
std::atomic<long> spin_pauses{0};
std::atomic<long> processor_yields{0};

// A yield now and then, where the lock calls the platform, so that threads
// interleave in ever other ways.
void maybe_yield() {
  if (!random_yields.load(std::memory_order_relaxed)) return;
  // Seeded from the thread's id, so each thread draws its own sequence, the same again for the
  // same id.
  thread_local std::uint32_t seed = 0x9E3779B9u * this_thread.id;
  seed = seed * 1664525u + 1013904223u;
  // The top four bits give 0 to 15, and 0, 1 and 2 yield: about 3 calls in 16.
  if ((seed >> 28) < 3) sched_yield();
}

// Changed only under the state's mutex. reset leaves it alone, so a handle from before a reset
// matches no later file.
platform::file_handle next_handle = 0x100;

// Keeps the low byte of each unit, which is exact for ASCII paths only.
std::string narrow(const char16_t* text) {
  std::string out;
  for (; *text; ++text) out += static_cast<char>(*text);
  return out;
}

// Per thread, as the system's last error is.
thread_local std::uint32_t modelled_last_error = 0;

std::atomic<long> allocations{0};
std::atomic<long> failure_countdown{0};
std::atomic<bool> failure_fired{false};

// Days between 1970-01-01 and a date of the proleptic Gregorian calendar, and
// back; months and days past their ends carry over.
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day) {
  // Years are counted from 1 March, so January and February belong to the year before and a leap
  // day falls at the year's end.
  year -= month <= 2;
  // Integer division truncates toward zero, so a negative year is lowered by 399 first to round
  // down: year -1 gives era -1, not 0.
  std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  std::int64_t year_of_era = year - era * 400;
  // From March on, (153 * m + 2) / 5 is the number of days before month m: 31 for m = 1 (April),
  // 61 for m = 2 (May).
  std::int64_t day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  // For 2024-03-05 the era is 5 and day_of_era is 8760 + 6 + 4 = 8770, so the result is 730485 +
  // 8770 - 719468 = 19787.
  return era * 146097 + day_of_era - 719468;
}

void civil_from_days(std::int64_t days, platform::local_time& out) {
  days += 719468;
  std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  std::int64_t day_of_era = days - era * 146097;
  // Takes the leap days out before dividing by 365. Without that the era's last day, 146096, would
  // give year 400; with it 145999 / 365 gives 399.
  std::int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  std::int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  // Finds the month counted from March. Day 19787 has day_of_era 8770, year_of_era 24 and
  // day_of_year 4, hence shifted_month 0 and the date 2024-03-05.
  std::int64_t shifted_month = (5 * day_of_year + 2) / 153;
  std::int64_t month = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;
  // January and February go back to the calendar year that follows their March-based one.
  out.year = static_cast<std::uint16_t>(year_of_era + era * 400 + (month <= 2));
  out.month = static_cast<std::uint16_t>(month);
  out.day = static_cast<std::uint16_t>(day_of_year - (153 * shifted_month + 2) / 5 + 1);
}

constexpr std::int64_t days_from_1601_to_1970 = 134774;
constexpr std::int64_t ticks_per_second = platform::system_time_per_second;

// The moment of local fields in a zone offset_minutes ahead of UTC. Fields far
// outside any real clock wrap around (unsigned arithmetic) rather than overflow.
platform::system_time moment_of(const platform::local_time& t, std::int64_t offset_minutes) {
  std::int64_t days = days_from_civil(t.year, t.month, t.day) + days_from_1601_to_1970;
  // The offset is subtracted because the fields are local: 07:08:09 in a zone 60 minutes ahead is
  // 06:08:09 UTC.
  std::int64_t seconds = ((days * 24 + t.hour) * 60 + t.minute - offset_minutes) * 60 + t.second;
  return static_cast<platform::system_time>(seconds) * static_cast<platform::system_time>(ticks_per_second);
}

// Holds the state's mutex while a platform service records.
using recording = std::lock_guard<std::recursive_mutex>;

}  // namespace

state_t& state() {
  static state_t s;
  return s;
}

void set_process_ending(bool ending) { process_ends.store(ending); }
void set_random_yields(bool on) { random_yields.store(on); }

void stop_next_spinners(int count) {
  // Closed before the count is published. In the other order a spinner could claim a stop, still
  // see true from an earlier round and run straight on.
  stopped_spinners_go_on.store(false);
  spinners_to_stop.store(count);
}
int stopped_spinner_count() { return stopped_spinners.load(); }
void let_stopped_spinners_go_on() { stopped_spinners_go_on.store(true); }
// Both counters run from program start and reset does not clear them, so a test compares two
// readings.
waiting_calls waiting_calls_so_far() { return {spin_pauses.load(), processor_yields.load()}; }

int lock_entries_held() {
  return static_cast<int>(log_writer_lock_entries() + logger_registry_lock_entries());
}

// Puts back only the state object and the allocation countdown. The process-ending flag, random
// yields, spinner controls, thread ids and running totals keep their values. References from
// state() stay valid, since the object is assigned to and not replaced.
void reset() {
  std::lock_guard<std::recursive_mutex> hold(guard());
  state() = state_t{};
  fail_allocation(0);
}

void run_exit_list() {
  std::vector<void (*)()> list;
  {
    std::lock_guard<std::recursive_mutex> hold(guard());
    // Taking the list out first lets a teardown append another without disturbing the loop below.
    // The new one waits for the next run.
    list.swap(state().exit_list);
  }
  for (auto it = list.rbegin(); it != list.rend(); ++it) (*it)();
}

std::string only_file_contents() {
  std::lock_guard<std::recursive_mutex> hold(guard());
  auto& files = state().files;
  // Handles only grow and the map is ordered by them, so with several files this is the earliest
  // one.
  return files.empty() ? std::string() : files.begin()->second.contents;
}

std::uint32_t last_error() { return modelled_last_error; }
void set_last_error(std::uint32_t value) { modelled_last_error = value; }

// A caller's codes survive a service only if they were read before it and restored after it, so a
// forgotten restore shows up as these two values.
void leave_own_error_codes() {
  modelled_last_error = services_last_error;
  errno = services_errno;
}

long allocation_count() { return allocations.load(); }

void fail_allocation(long nth) {
  // Cleared before arming, so the flag tells only about the failure armed here.
  failure_fired.store(false);
  failure_countdown.store(nth);
}

bool allocation_failure_fired() { return failure_fired.load(); }

void fail_call(service which, long nth) {
  // Allocations count down in an atomic of their own, and the slot for allocate in the state's
  // arrays stays unused.
  if (which == service::allocate) {
    fail_allocation(nth);
    return;
  }
  std::lock_guard<std::recursive_mutex> hold(guard());
  auto index = static_cast<int>(which);
  state().call_countdown[index] = nth;
  state().call_failure_fired[index] = false;
}

bool call_failure_fired(service which) {
  if (which == service::allocate) return allocation_failure_fired();
  std::lock_guard<std::recursive_mutex> hold(guard());
  return state().call_failure_fired[static_cast<int>(which)];
}

// Tells whether this call of a service other than allocate fails by the
// countdown of fail_call. The caller holds the state's mutex.
bool call_fails(service which) {
  auto index = static_cast<int>(which);
  auto& s = state();
  // A disarmed counter stops at the first test and is not decremented. Armed with 2, the first
  // call leaves 1 and passes, the second reaches 0 and fails, and later calls pass again.
  if (s.call_countdown[index] <= 0 || --s.call_countdown[index] != 0) return false;
  s.call_failure_fired[index] = true;
  return true;
}

// Counts a call of platform::allocate, and fails it when the countdown ends.
bool allocation_allowed() {
  allocations.fetch_add(1, std::memory_order_relaxed);
  long left = failure_countdown.load(std::memory_order_relaxed);
  if (left <= 0) return true;
  // fetch_sub returns the old value, so only the thread that takes the counter from 1 to 0 fails.
  // Another that passed the check above at the same moment may push it below 0, which still counts
  // as disarmed.
  if (failure_countdown.fetch_sub(1) == 1) {
    failure_fired.store(true);
    return false;
  }
  return true;
}

}  // namespace quorrel::test_platform

// ---- The platform services ------------------------------------------------------
namespace quorrel::platform {

namespace tp = quorrel::test_platform;
using hold = tp::recording;

caller_error_state read_caller_error_state() { return {tp::last_error(), errno}; }

void restore_caller_error_state(const caller_error_state& saved) {
  errno = saved.run_time_errno;
  tp::set_last_error(saved.last_error);
}

void* allocate(std::size_t size) {
  tp::leave_own_error_codes();
  if (!tp::allocation_allowed()) return nullptr;
  // malloc(0) may return null, which a caller would take for exhausted memory, so an empty request
  // asks for one byte.
  void* block = std::malloc(size ? size : 1);
  if (block == nullptr) return nullptr;
  hold h(tp::guard());
  // Counted only once a block exists, so a failed request leaves the balance with release
  // untouched.
  ++tp::state().blocks_alive;
  return block;
}

void release(void* block) {
  tp::leave_own_error_codes();
  // Null was never counted as a block, so it must not lower blocks_alive.
  if (block == nullptr) return;
  std::free(block);
  hold h(tp::guard());
  --tp::state().blocks_alive;
}

void lock_waits_init(lock_waits& waits) {
  tp::leave_own_error_codes();
  // The futex sleeps on the lock's own word, so no event object is needed here.
  waits.event = 0;
  hold h(tp::guard());
  ++tp::state().locks_alive;
}

void lock_waits_delete(lock_waits&) {
  tp::leave_own_error_codes();
  hold h(tp::guard());
  --tp::state().locks_alive;
  tp::state().events.push_back("lock_delete");
}

// The host's own wait on a word: a futex, which sleeps only while the word
// holds the value and keeps no wake for later.
void wait_while(lock_waits&, const std::atomic<std::uint32_t>& word, std::uint32_t value,
                std::uint32_t timeout_ms) {
  tp::leave_own_error_codes();
  tp::maybe_yield();
  // Splits the milliseconds for the relative timeout: 1500 becomes 1 s and 500,000,000 ns.
  timespec timeout{static_cast<time_t>(timeout_ms / 1000),
                   static_cast<long>(timeout_ms % 1000) * 1'000'000};
  // The result is ignored: a wake, a timeout, a signal and a word that had already changed all
  // just return. The caller has to look at the word again.
  syscall(SYS_futex, &word, FUTEX_WAIT_PRIVATE, value, &timeout, nullptr, 0);
}

void wake_one(lock_waits&, std::atomic<std::uint32_t>& word) {
  tp::leave_own_error_codes();
  tp::maybe_yield();
  // With nobody asleep this wake is lost. The kernel's comparison of the word in wait_while covers
  // that gap, provided the word is changed before the wake.
  syscall(SYS_futex, &word, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

void prepare_waiting() { tp::leave_own_error_codes(); }

std::uint32_t current_thread_id() {
  tp::maybe_yield();
  return tp::this_thread.id;
}

// Becomes true only when the thread's thread_local objects are destroyed. An id never handed out
// gives false.
bool thread_has_ended(std::uint32_t id) {
  tp::leave_own_error_codes();
  std::lock_guard<std::mutex> ended_guard(tp::ended_threads_guard());
  return tp::ended_threads().count(id) != 0;
}

bool process_ending() {
  tp::leave_own_error_codes();
  return tp::process_ends.load();
}

std::uint64_t read_steady_microseconds() {
  tp::leave_own_error_codes();
  // Real elapsed time, which does not follow the clock set in the state.
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

void spin_pause() {
  int to_stop = tp::spinners_to_stop.load();
  // Claims one stop. A failed exchange reloads to_stop, so the loop ends either with a claim or
  // with the count at 0, and no more threads stop than were asked for.
  while (to_stop > 0 && !tp::spinners_to_stop.compare_exchange_weak(to_stop, to_stop - 1)) {
  }
  if (to_stop > 0) {
    // Raised before the wait, so a test can poll stopped_spinner_count until its spinners are
    // really parked, and lowered once they are let go.
    ++tp::stopped_spinners;
    while (!tp::stopped_spinners_go_on.load()) sched_yield();
    --tp::stopped_spinners;
    // A stopped call is left out of spin_pauses.
    return;
  }
  ++tp::spin_pauses;
  tp::maybe_yield();
}

local_time read_local_time() {
  tp::leave_own_error_codes();
  std::function<void()> hook;
  local_time now;
  {
    hold h(tp::guard());
    ++tp::state().clock_reads;
    // Taken before the handler runs, so a handler that sets the clock affects the next read and
    // not this one.
    now = tp::state().clock;
    hook = tp::state().on_clock_read;
  }
  if (hook) hook();
  return now;
}

namespace {

// Runs the host's handler, if one is set, outside the state's mutex.
void run_debugger_output_hook() {
  // Copied so that the call below needs no mutex and the handler may replace on_debugger_output
  // while it runs.
  std::function<void()> hook;
  {
    hold h(tp::guard());
    hook = tp::state().on_debugger_output;
  }
  if (hook) hook();
}

}  // namespace

system_time read_system_time() {
  tp::leave_own_error_codes();
  std::function<void()> hook;
  system_time now;
  {
    hold h(tp::guard());
    auto& s = tp::state();
    ++s.clock_reads;
    // The fraction is part of the returned moment, but local_time_of divides it away again when it
    // compares seconds.
    now = tp::moment_of(s.clock, s.utc_offset_minutes) + s.clock_fraction;
    hook = s.on_clock_read;
  }
  if (hook) hook();
  return now;
}

local_time local_time_of(system_time moment) {
  tp::leave_own_error_codes();
  hold h(tp::guard());
  auto& s = tp::state();
  ++s.local_conversions;
  // Within the clock's own second this is what read_local_time gives, also for
  // fields beyond any real clock's range, which a conversion would carry over.
  system_time clock_second = tp::moment_of(s.clock, s.utc_offset_minutes) / tp::ticks_per_second;
  if (moment / tp::ticks_per_second == clock_second) return s.clock;
  // Moves the moment into the zone before it is split, so the date also changes at local midnight:
  // 23:30 UTC with an offset of 60 minutes is 00:30 on the next day.
  std::int64_t seconds = static_cast<std::int64_t>(moment / tp::ticks_per_second) +
                         std::int64_t{s.utc_offset_minutes} * 60;
  std::int64_t days = seconds / 86400;
  std::int64_t second_of_day = seconds % 86400;
  local_time out{};
  tp::civil_from_days(days - tp::days_from_1601_to_1970, out);
  out.hour = static_cast<std::uint16_t>(second_of_day / 3600);
  out.minute = static_cast<std::uint16_t>(second_of_day / 60 % 60);
  out.second = static_cast<std::uint16_t>(second_of_day % 60);
  return out;
}

void debugger_output(const char* text) {
  tp::leave_own_error_codes();
  // Runs before the mutex is taken, so lines written by the handler itself are recorded ahead of
  // this one.
  run_debugger_output_hook();
  hold h(tp::guard());
  tp::state().debugger_lines.emplace_back(text);
}

void debugger_output_wide(const char16_t* text) {
  tp::leave_own_error_codes();
  run_debugger_output_hook();
  hold h(tp::guard());
  tp::state().debugger_wide_lines.emplace_back(text);
}

int read_executable_path(char16_t (&buffer)[executable_path_capacity]) {
  tp::leave_own_error_codes();
  hold h(tp::guard());
  auto& s = tp::state();
  if (tp::call_fails(tp::service::read_executable_path)) return 0;
  // Like GetModuleFileNameW on the Windows versions that do not write a NUL
  // into a buffer that is too small.
  std::size_t length = s.executable_path.size();
  std::size_t copied = length < executable_path_capacity ? length : executable_path_capacity;
  s.executable_path.copy(buffer, copied);
  // A path that fills the buffer, exactly or by being cut, gets no NUL and returns the full
  // capacity. A shorter one is terminated and returns its length.
  if (copied < executable_path_capacity) buffer[copied] = u'\0';
  return static_cast<int>(copied);
}

directory_result create_directory(const char16_t* path) {
  tp::leave_own_error_codes();
  hold h(tp::guard());
  auto& s = tp::state();
  // Recorded before the failure check, so refused attempts appear among the requests too.
  s.directory_requests.emplace_back(path);
  if (tp::call_fails(tp::service::create_directory)) return directory_result::failed;
  // The set holds names given by the test and those created earlier, compared as exact text. An
  // armed failure returns before this and adds nothing, so a retry can still create the directory.
  if (!s.existing_entries.insert(path).second) return directory_result::already_exists;
  s.directories_created.emplace_back(path);
  return directory_result::created;
}

file_handle create_log_file(const char16_t* path) {
  tp::leave_own_error_codes();
  hold h(tp::guard());
  auto& s = tp::state();
  // A failed creation uses up no handle and leaves neither a file record nor an event.
  if (tp::call_fails(tp::service::create_log_file)) return invalid_file;
  file_handle handle = tp::next_handle++;
  s.files[handle] = tp::file_record{path, {}, true};
  s.events.push_back("create_file " + tp::narrow(path));
  return handle;
}

std::uint32_t write_file(file_handle file, const void* bytes, std::uint32_t count) {
  tp::leave_own_error_codes();
  hold h(tp::guard());
  auto& s = tp::state();
  auto it = s.files.find(file);
  // An unknown or closed handle takes no bytes, and it does not count toward an armed write
  // failure.
  if (it == s.files.end() || !it->second.open) return 0;
  std::uint32_t taken = count;
  // Rounds down: a failing write of 7 bytes stores and reports 3.
  if (tp::call_fails(tp::service::write_file)) taken = count / 2;
  it->second.contents.append(static_cast<const char*>(bytes), taken);
  return taken;
}

void close_file(file_handle file) {
  tp::leave_own_error_codes();
  hold h(tp::guard());
  auto& s = tp::state();
  auto it = s.files.find(file);
  // The record stays in the map, so a test can read the contents after the close.
  if (it != s.files.end()) it->second.open = false;
  s.events.push_back("close_file");
}

standard_output find_standard_output() {
  tp::leave_own_error_codes();
  hold h(tp::guard());
  auto& s = tp::state();
  // call_fails comes first, so the call counts toward the countdown even when the process has no
  // standard output.
  if (tp::call_fails(tp::service::find_standard_output) || !s.standard_output_present)
    return {invalid_file, false};
  return {/*handle=*/1, s.standard_output_interactive};
}

void write_standard_output(file_handle /*handle*/, const char* bytes, std::size_t count) {
  tp::leave_own_error_codes();
  hold h(tp::guard());
  tp::state().standard_output.append(bytes, count);
  ++tp::state().standard_output_writes;
  tp::state().events.push_back("write_standard_output");
}

bool append_exit_teardown(void (*teardown)()) {
  tp::leave_own_error_codes();
  hold h(tp::guard());
  auto& s = tp::state();
  if (tp::call_fails(tp::service::append_exit_teardown)) {
    // Kept apart from exit_list, so run_exit_list never runs a refused teardown.
    s.refused_teardowns.push_back(teardown);
    return false;
  }
  s.exit_list.push_back(teardown);
  return true;
}

bool prepare_formatting() {
  tp::leave_own_error_codes();
  hold h(tp::guard());
  // A failure also clears a preparation made earlier, and formatting is then refused until a later
  // call succeeds.
  tp::state().formatting_prepared = !tp::call_fails(tp::service::prepare_formatting);
  return tp::state().formatting_prepared;
}

void release_formatting() {
  tp::leave_own_error_codes();
  hold h(tp::guard());
  tp::state().formatting_prepared = false;
}

namespace {

// True when the formatter may run: prepared, and not made to fail by the test.
// format_message, format_short_message and format_conversion are one service.
bool formatter_may_run(char* buffer) {
  tp::leave_own_error_codes();
  hold h(tp::guard());
  // The countdown is asked first, so a call made without preparation counts as well. The buffer
  // needs room for at least the terminating NUL.
  if (tp::call_fails(tp::service::format_message) || !tp::state().formatting_prepared) {
    buffer[0] = '\0';
    return false;
  }
  return true;
}

// glibc's text cut to capacity - 1 bytes; -1 when glibc fails.
int cut_text(char* buffer, std::size_t capacity, int length) {
  if (length < 0) {
    buffer[0] = '\0';
    return -1;
  }
  // vsnprintf returns the length the whole text would have. With capacity 8, a length of 10
  // becomes 7, the characters really in the buffer.
  return static_cast<std::size_t>(length) < capacity ? length : static_cast<int>(capacity - 1);
}

// Turns separate values into the va_list that vsnprintf needs. Their types after the usual
// promotions must match the conversions in text.
int format_values(char* buffer, std::size_t capacity, const char* text, ...) {
  std::va_list args;
  va_start(args, text);
  int length = std::vsnprintf(buffer, capacity, text, args);
  va_end(args);
  return cut_text(buffer, capacity, length);
}

}  // namespace

// glibc's formatter stands in for msvcrt's; the core hands it only the
// syntax that both read alike.
int format_message(char* buffer, std::size_t capacity, const char* format, std::va_list args) {
  if (!formatter_may_run(buffer)) return -1;
  return cut_text(buffer, capacity, std::vsnprintf(buffer, capacity, format, args));
}

int format_short_message(char* buffer, std::size_t capacity, const char* format,
                         std::va_list args) {
  if (!formatter_may_run(buffer)) return -1;
  // One byte less than the buffer holds, so capacity must be at least 2. With capacity 10, a text
  // of 8 characters is returned whole and one of 9 gives message_reaches_cut.
  int length = std::vsnprintf(buffer, capacity - 1, format, args);
  // glibc fails a whole text for an encoding error anywhere in it: the
  // conversions one by one tell whether it lies before the cut.
  if (length < 0 || static_cast<std::size_t>(length) > capacity - 2) return message_reaches_cut;
  return length;
}

int format_conversion(char* buffer, std::size_t capacity, const char* text,
                      const conversion_arguments& arguments, bool /*character*/) {
  if (!formatter_may_run(buffer)) return -1;
  // call_with_values hands the stored arguments to the lambda as separate values, and its result,
  // cut like that of format_message, is returned.
  return call_with_values(arguments, [&](auto... values) {
    return format_values(buffer, capacity, text, values...);
  });
}

void yield_processor() {
  tp::leave_own_error_codes();
  // Counted before the real yield, so the call already shows in waiting_calls_so_far while the
  // thread is off the processor.
  ++tp::processor_yields;
  sched_yield();
}

}  // namespace quorrel::platform
