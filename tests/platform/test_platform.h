// The test platform: the platform services in memory, for native builds of the
// core. It records everything the core asks for and can be told to fail.
//
// The platform functions guard the state with a mutex of their own; a test
// reads and sets it between calls into the core.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace quorrel::test_platform {

struct file_record {
  std::u16string path;
  std::string contents;
  bool open = true;
};

// The services that can fail, for fail_call. A failure is what the service
// reports on failure: no path, a failed creation, a refused append, no classic
// locale, a formatter error, no standard output, a null block; for write_file,
// a short write of half the bytes.
enum class service {
  allocate,
  read_executable_path,
  create_directory,
  create_log_file,
  write_file,
  append_exit_teardown,
  prepare_formatting,
  format_message,
  find_standard_output,
};
inline constexpr int service_count = 9;

struct state_t {
  // ---- What the core asked for, in order --------------------------------------
  std::vector<std::string> debugger_lines;           // OutputDebugStringA
  std::vector<std::u16string> debugger_wide_lines;   // OutputDebugStringW
  std::string standard_output;                       // bytes handed to stdout
  std::size_t standard_output_writes = 0;            // calls of write_standard_output
  std::vector<std::u16string> directories_created;   // successful creations only
  std::vector<std::u16string> directory_requests;    // every create_directory call
  std::map<platform::file_handle, file_record> files;
  std::vector<void (*)()> exit_list;                 // teardowns, in the order appended
  std::vector<std::string> events;                   // lock_delete, create_file <path>, close_file,
                                                     // write_standard_output, in order
  int locks_alive = 0;                               // initialised, not yet deleted
  long blocks_alive = 0;                             // allocated, not yet released
  long clock_reads = 0;                              // local and UTC reads
  long local_conversions = 0;                        // calls of local_time_of
  bool formatting_prepared = false;                  // between prepare and release

  // ---- What the core will be told -----------------------------------------------
  platform::local_time clock{2024, 3, 5, 7, 8, 9};   // returned by every local clock read
  std::uint32_t clock_fraction = 0;                  // 100 ns units past clock's second
  std::int32_t utc_offset_minutes = 0;               // the zone's local time minus UTC
  std::u16string executable_path = u"D:\\Tools\\app.exe";
  bool standard_output_present = true;               // false: the process has none
  bool standard_output_interactive = false;          // true: a console
  std::set<std::u16string> existing_entries;         // names create_directory finds
  std::function<void()> on_clock_read;               // runs inside each clock read
  std::function<void()> on_debugger_output;          // runs inside each debugger output before
                                                     // it is recorded, as a host's exception
                                                     // handler runs inside OutputDebugString
  std::vector<void (*)()> refused_teardowns;         // appends that failed, in order
  long call_countdown[service_count] = {};           // see fail_call
  bool call_failure_fired[service_count] = {};
};

// Makes the nth call of the service from now fail (1 = the next one), once; 0
// disarms. Calls of allocate count on every thread, like fail_allocation.
void fail_call(service which, long nth);
// True when the failure armed for the service has fired since it was armed.
bool call_failure_fired(service which);

// The one instance, shared with the platform functions.
state_t& state();

// The entries not yet left of the library's locks (its log_writer's and its
// registry's); call while no other thread is inside the library.
int lock_entries_held();

// What process_ending answers from now on (false at first): a process whose
// other threads the system has stopped.
void set_process_ending(bool ending);
// Yields at random where the lock calls the platform (off at first).
void set_random_yields(bool on);
// The next count calls of spin_pause stop their threads there, until
// let_stopped_spinners_go_on: to the lock, waiters that ended while spinning.
void stop_next_spinners(int count);
int stopped_spinner_count();
void let_stopped_spinners_go_on();
// Calls of spin_pause (stopped ones left out) and of yield_processor so far.
struct waiting_calls {
  long spin_pauses;
  long processor_yields;
};
waiting_calls waiting_calls_so_far();

// Returns the platform to its first state: nothing recorded, no fault armed.
void reset();

// Runs the exit-time list, last appended first, as a detach does, and empties it.
void run_exit_list();

// The contents of the one file created so far ("" when none).
std::string only_file_contents();

// ---- The caller's error state -------------------------------------------------------
// The calling thread's last error, modelled per thread as the system keeps it.
// Every service but the pair that reads and restores it leaves its own codes,
// as system calls do: the last error services_last_error and errno
// services_errno.
inline constexpr std::uint32_t services_last_error = 0x5EC0DE;
inline constexpr int services_errno = 0x5E;
std::uint32_t last_error();
void set_last_error(std::uint32_t value);
// What every service does first.
void leave_own_error_codes();

// ---- The allocator service -------------------------------------------------------
// Calls of platform::allocate since the program started.
long allocation_count();
// Makes the nth call of platform::allocate from now return null (1 = the next
// one), once; 0 disarms.
void fail_allocation(long nth);
// True when an armed failure has fired since it was armed.
bool allocation_failure_fired();

}  // namespace quorrel::test_platform
