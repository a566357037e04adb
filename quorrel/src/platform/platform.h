// The operating-system services that the core uses, and nothing more.
//
// One implementation per platform is linked in: win32.cpp for the real DLL, the
// test platform for native builds. The core includes only this header. Unless a
// contract says otherwise, every service may be called from any thread and none
// throws.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace quorrel::platform {

// ---- The caller's error state --------------------------------------------------
// What a host reads after its own failed call: the calling thread's last-error
// value (GetLastError) and the C run-time's errno. Any other service of this
// header may change either; the exported functions save the state before they
// call one and put it back before they return. A platform whose errno can cost
// memory to read (a C run-time that makes it on a thread's first use) leaves
// it out of the state and keeps it inside the services that can change it.
struct caller_error_state {
  std::uint32_t last_error;
  int run_time_errno;
};
// The calling thread's values; changes neither and allocates nothing.
caller_error_state read_caller_error_state();
// Sets the calling thread's values to what read_caller_error_state gave.
void restore_caller_error_state(const caller_error_state& saved);

// ---- Memory -------------------------------------------------------------------
// Allocates size bytes, suitably aligned for any object. Returns null when
// memory runs out; never throws and never ends the process.
void* allocate(std::size_t size);
// Releases a block from allocate; null is ignored.
void release(void* block);

// ---- Threads and waiting ---------------------------------------------------
// What the library's lock (lock/reentrant_lock.h) needs of the system; the
// lock's own logic lives in the core.

// Finds the system's wait services; called once at load, before any lock is
// made. Where the system has no way to wait on a word itself, the waits fall
// back to one event per lock.
void prepare_waiting();

// The calling thread's id: never 0, and no other live thread has it. An id
// names a thread only until that thread ends; the system may then give it to
// a new thread.
std::uint32_t current_thread_id();

// True when the thread of this id has ended, or no thread has it. Any doubt
// (a failed look-up for another reason) answers false: a live thread is never
// taken for an ended one. Makes system calls: for slow paths only.
bool thread_has_ended(std::uint32_t id);

// True once the process has begun to end (ExitProcess, return from main):
// the system has stopped or is stopping every thread but the one that runs
// the modules' detach.
bool process_ending();

// A steady count of microseconds, for measuring waits; not a wall clock.
std::uint64_t read_steady_microseconds();

// Lets another ready thread run; used while waiting for a one-time
// construction, and by a lock's waiter that has spun for a while.
void yield_processor();
// One short pause of a spinning waiter (the processor's spin-wait hint).
void spin_pause();

// What a lock needs from the system beside its word to sleep on it: nothing
// where the system can wait on the word itself, an event where it cannot.
struct lock_waits {
  std::uintptr_t event;
};
// Prepares the waits of one lock; cannot fail (a lock whose event could not
// be made sleeps in short naps instead).
void lock_waits_init(lock_waits& waits);
// Releases what lock_waits_init made; no thread may wait any more.
void lock_waits_delete(lock_waits& waits);
// Sleeps while word holds value, until a wake_one of the word or for at most
// timeout_ms; returns at once when the word no longer holds value. May also
// return early for no reason: the caller looks at the word again. A wake that
// comes after the caller's last look at the word and before the sleep is not
// lost.
void wait_while(lock_waits& waits, const std::atomic<std::uint32_t>& word, std::uint32_t value,
                std::uint32_t timeout_ms);
// Wakes at least one thread sleeping in wait_while on word, if any sleeps; a
// wake with no sleeper may make a later wait_while return at once.
// While the process ends, the system's own waits on a word may have been left
// locked by a stopped thread: wait_while then looks at the word between short
// naps, and wake_one may do nothing (a change of the word ends those naps).
void wake_one(lock_waits& waits, std::atomic<std::uint32_t>& word);

// ---- Local time ------------------------------------------------------------
struct local_time {
  std::uint16_t year, month, day, hour, minute, second;
};
// The wall-clock time in the local time zone. Cannot fail.
local_time read_local_time();

// A moment as a count of 100-nanosecond units since 1601-01-01 00:00 UTC.
using system_time = std::uint64_t;
inline constexpr system_time system_time_per_second = 10'000'000;
// The wall-clock time in UTC; much cheaper than read_local_time. Cannot fail.
system_time read_system_time();
// The moment in the local time zone, with the zone's offset of this moment:
// local_time_of(read_system_time()) reads what read_local_time would.
local_time local_time_of(system_time moment);

// ---- Debugger output channel -----------------------------------------------
// Sends a NUL-terminated text to an attached debugger; harmless without one.
void debugger_output(const char* text);
void debugger_output_wide(const char16_t* text);

// ---- Executable path -------------------------------------------------------
inline constexpr int executable_path_capacity = 260;
// Reads the full path of the process's executable into buffer. Returns its
// length in units without the NUL, or 0 on failure. A result equal to
// executable_path_capacity means the path did not fit; the buffer then holds no
// NUL and must not be used as a path.
int read_executable_path(char16_t (&buffer)[executable_path_capacity]);

// ---- Directories and files -------------------------------------------------
enum class directory_result { created, already_exists, failed };
// Creates the last component of path (its parent must exist), with default
// security. already_exists covers any existing entry of that name, directory or not.
directory_result create_directory(const char16_t* path);

// An open file or stream: a handle-sized value.
using file_handle = std::uintptr_t;
// What create_log_file returns on failure. No open file has this value or 0.
inline constexpr file_handle invalid_file = ~file_handle{0};

// Creates path as a new empty file (truncating one of that name) for writing,
// shared with readers only. Returns its handle, or invalid_file.
file_handle create_log_file(const char16_t* path);
// Writes count bytes at the file's current position with one synchronous call.
// Returns the number of bytes written; 0 on failure.
std::uint32_t write_file(file_handle file, const void* bytes, std::uint32_t count);
void close_file(file_handle file);

// ---- Standard output -------------------------------------------------------
struct standard_output {
  file_handle handle;  // invalid_file when the process has none
  bool interactive;    // a console: written line by line rather than in blocks
};
// The process's standard output of this moment.
standard_output find_standard_output();
// Writes bytes unchanged to a handle from find_standard_output; errors are ignored.
void write_standard_output(file_handle handle, const char* bytes, std::size_t count);

// ---- Module exit-time list ---------------------------------------------------
// Appends a teardown to the module's own list, run when the module is detached,
// last appended first. Returns false when it could not be appended.
bool append_exit_teardown(void (*teardown)());

// ---- Formatting --------------------------------------------------------------
// Makes the classic locale that format_message formats in. Called once at
// load; false when it cannot be made, and format_message then fails.
bool prepare_formatting();
// Releases what prepare_formatting made; at unload.
void release_formatting();

// Formats a printf-style message in the classic locale (a full stop as decimal
// point) whatever locale the host set, in one run; the core asks only for the
// formats that it neither composes itself (see output/plain_format.h) nor
// formats one conversion at a time (output/runtime_format.h). Writes at most
// capacity - 1 bytes and a NUL. Returns the number of bytes written before that
// NUL (embedded NULs from %c count), cut to capacity - 1 when the text is
// longer; -1 when the formatter fails for any other reason (an encoding error,
// also one after which the C run-time returned a length; a width it cannot
// count; no classic locale), and then the buffer's bytes mean nothing. An
// encoding error at byte capacity - 1 or later fails nothing; but the C
// run-time may still carry out a conversion that starts there (after a text
// that fills capacity - 1 bytes exactly, or a c-family conversion that crossed
// them). May change errno.
int format_message(char* buffer, std::size_t capacity, const char* format, std::va_list args);

// ---- Formatting up to the cut, one conversion at a time -----------------------
// What format_short_message returns for a text that it cannot finish within
// capacity - 2 bytes: one longer than that, or one on which the formatter gave
// up; the core then formats it one conversion at a time.
inline constexpr int message_reaches_cut = -2;

// One run of the formatter over the whole message, as format_message, but over
// capacity - 2 bytes only, so that no conversion beyond the message's first
// capacity - 1 bytes is carried out. Returns the length of a text that fits in
// capacity - 2 bytes (and a NUL after it), -1 when the formatter fails within
// them (an encoding error; no classic locale), or message_reaches_cut. Only for
// formats without the c family, whose output errors msvcrt ignores. May change errno.
int format_short_message(char* buffer, std::size_t capacity, const char* format,
                         std::va_list args);

// The values of one conversion, read from the host's list by the core.
enum class conversion_value : std::uint8_t { none, int32, int64, native, floating, pointer };
struct conversion_arguments {
  int stars[2];    // the '*' width and precision, in the order the text takes them
  int star_count;  // 0 to 2
  conversion_value kind;
  union {
    int int32;
    long long int64;
    std::intptr_t native;
    double floating;
    void* pointer;
  } value;
};

// Formats one conversion (text: '%' to its conversion character, NUL-terminated)
// of these values into buffer, as the formatter would with room enough, cut to
// capacity - 1 bytes, and a NUL. Returns the number of bytes before the NUL; -1
// when the conversion fails within capacity - 1 bytes (an encoding error there,
// a width it cannot count). character: a conversion of the c family.
// May change errno.
int format_conversion(char* buffer, std::size_t capacity, const char* text,
                      const conversion_arguments& arguments, bool character);

}  // namespace quorrel::platform
