// The platform services on Win32: KERNEL32, msvcrt and WaitOnAddress.
// The only file of the library that includes <windows.h>.
#include <windows.h>
#include <intrin.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <new>

#include "platform/conversion_call.h"
#include "platform/platform.h"

// msvcrt's own formatter with an explicit locale. The mingw headers route the
// printf family to mingw's implementation, which follows the host's locale.
extern "C" _CRTIMP int __cdecl _vsnprintf_l(char* buffer, size_t count, const char* format,
                                           _locale_t locale, va_list args);

namespace quorrel::platform {
namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 paths");

const wchar_t* wide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }

// The classic "C" locale, made at load and freed at unload; null when it could
// not be made, and then every message fails to format.
_locale_t classic_locale;

// Bytes that the formatter is unlikely to leave at the end of a long text.
constexpr char untouched_mark = '\x7f';
constexpr char other_untouched_mark = '\x01';

// Keeps the calling thread's errno across calls into msvcrt. errno is msvcrt's,
// per thread (a host linked to msvcrt shares it), and made on the thread's
// first use of it; when memory has run out, that fails and Wine's msvcrt ends
// the process. So errno is touched only around the calls that may change it,
// and a thread that never used msvcrt can still get a logger and log a plain
// message to the file and standard output with no memory left.
// msvcrt looks the thread's errno up on each use: the keeper does so once.
class errno_keeper {
 public:
  errno_keeper() : location_(&errno), saved_(*location_) {}
  ~errno_keeper() { *location_ = saved_; }
  errno_keeper(const errno_keeper&) = delete;
  errno_keeper& operator=(const errno_keeper&) = delete;

 private:
  int* const location_;
  int saved_;
};

// One run of msvcrt's formatter over count bytes, on a copy of args, so that
// a message can be formatted again.
int run_formatter(char* buffer, std::size_t count, const char* format, std::va_list args) {
  std::va_list copy;
  va_copy(copy, args);
  int length = _vsnprintf_l(buffer, count, format, classic_locale, copy);
  va_end(copy);
  return length;
}

// After a run over limit bytes returned -1: true when the text is longer than
// the limit, false when the formatter gave up within it. Giving up, msvcrt
// writes a NUL where it stopped if the limit leaves room, and nothing else. So
// any other byte on the limit's last byte is the text's own; a NUL there, or
// the mark placed there before the run, leaves it open, and runs over the whole
// buffer, one byte further, decide: a longer text writes that byte, a formatter
// that gave up within the limit never does. A second mark tells a text whose
// own byte there equals the first.
bool longer_than_limit(char* buffer, std::size_t limit, const char* format, std::va_list args) {
  char last = buffer[limit - 1];
  if (last != untouched_mark && last != '\0') return true;
  for (char mark : {untouched_mark, other_untouched_mark}) {
    buffer[limit] = mark;
    run_formatter(buffer, limit + 1, format, args);
    if (buffer[limit] != mark) return true;
  }
  return false;
}

// After a run over limit bytes met an encoding error and its text reached the
// limit: true when the error lies within the limit. That run also carries out
// a conversion that starts right at the limit, after a text that filled it
// exactly; a run one byte shorter stops before it.
bool encoding_error_within(char* buffer, std::size_t limit, const char* format,
                           std::va_list args) {
  errno = 0;
  run_formatter(buffer, limit - 1, format, args);
  return errno == EILSEQ;
}

// The error of the last failed call, in the terms the core needs.
directory_result directory_error(DWORD error) {
  return error == ERROR_ALREADY_EXISTS ? directory_result::already_exists : directory_result::failed;
}

}  // namespace

// Only the last error: errno is kept by the services that can change it
// (errno_keeper): those that call into msvcrt, and the debugger output, inside
// which a host's exception handler may run.
caller_error_state read_caller_error_state() { return {GetLastError(), /*run_time_errno=*/0}; }

void restore_caller_error_state(const caller_error_state& saved) { SetLastError(saved.last_error); }

void* allocate(std::size_t size) { return HeapAlloc(GetProcessHeap(), /*flags=*/0, size); }
void release(void* block) {
  if (block != nullptr) HeapFree(GetProcessHeap(), /*flags=*/0, block);
}

namespace {

// The lock hands itself out about in the order the waiters came, so that no
// thread starves however many write at once, without a wake-up per line: a
// line holds it for a few microseconds, less than a sleeping thread needs to
// wake. Each waiter draws a ticket. The first few tickets still waiting are
// let in: they spin for the lock word, and the one whose turn it is takes it
// first. The others sleep, and each leave wakes the ticket it lets in, some
// lines ahead of its turn. Every leave lets the next ticket in, whichever
// thread held the lock, so a waiter that lost its processor holds no one up.
// Built from documented parts only: counters, an owner id and a depth of its
// own, and WaitOnAddress, which needs no handle. No lock guards the sleepers:
// a thread ended while it held one (terminated, or ended by ExitProcess) would
// leave every later line stuck, and a host can end a waiter anywhere.

// Tickets let in at once, the holder's among them: enough to cover the
// wake-up of the one let in last while the lines before it run (a wake-up
// under Wine takes longer than a few lines), few enough that the spinners cost
// no more than the wake-ups they save.
constexpr LONG tickets_let_in = 8;
// Spins of the processor's pause before a waiter that was let in, with another
// waiter before it, starts yielding its processor between looks, so that a
// holder waiting for a processor gets one.
constexpr int pauses_before_yielding = 50;
// Time-stamp counter ticks (about a nanosecond each): how long a waiter that
// was let in looks while no line leaves before it sleeps until the lock comes
// free (a holder held up by a slow disk, a debugger or the scheduler: some
// lines' holds); and how long a free lock is left to the waiter whose turn it
// is before a later one may take it.
constexpr unsigned long long looking_ticks = 50'000;
constexpr unsigned long long turn_ticks = 2'000;
// A sleeper that saw no leave for this long looks again.
constexpr DWORD stalled_ms = 100;

// Sleepers for entry wait on the wake count of their ticket's slot; tickets
// that share a slot are woken together, and the one not yet let in sleeps again.
constexpr int sleeper_slots = 64;

struct sleeper_slot {
  volatile LONG wakes = 0;     // the word its sleepers wait on
  volatile LONG sleepers = 0;  // may count ended threads: it then costs a wake
};

// Tickets wrap around; only their differences count.
struct fair_lock {
  volatile LONG next_ticket = 0;
  char apart[60];                // arrivals do not disturb the spinners' line
  volatile DWORD owner = 0;      // the lock word: the holder's thread id, 0 when free
  LONG depth = 0;                // entries of the holder beyond its first
  volatile LONG done = 0;        // leaves so far: tickets below done + tickets_let_in are in
  volatile LONG owner_sleepers = 0;  // let in, asleep on the lock word until it changes
  sleeper_slot slots[sleeper_slots];
};
static_assert(sizeof(fair_lock) <= sizeof(lock_storage::bytes), "lock storage too small");
static_assert(alignof(fair_lock) <= alignof(lock_storage), "lock storage misaligned");

fair_lock& as_lock(lock_storage& storage) { return *reinterpret_cast<fair_lock*>(storage.bytes); }

// Tickets drawn before ticket that have not left yet, had the lock been
// handed out in order: 0 or less when ticket's turn has come.
LONG turns_before(const fair_lock& lock, LONG ticket) {
  return static_cast<LONG>(static_cast<ULONG>(ticket) - static_cast<ULONG>(lock.done));
}

sleeper_slot& slot_of(fair_lock& lock, LONG ticket) {
  return lock.slots[static_cast<ULONG>(ticket) % sleeper_slots];
}

// Whether the holder has ended: its thread object is signalled, or no thread
// has its id any more (OpenThread then fails with ERROR_INVALID_PARAMETER; any
// other failure counts as running, so a lock is never taken from a live
// holder). A thread's id names it alone until it has ended and its last handle
// is closed: while the watch holds the handle open, the id cannot pass to a
// new thread. OpenThread, a zero wait and CloseHandle are system calls on a
// handle: none takes the loader lock, so a waiter may make them under the
// library's locks.
// One watch serves a whole wait and is closed once the waiter is in: a thread
// ended inside CloseHandle can leave the system's own lock on the handle table
// held (seen under Wine: every later CloseHandle in the process hung), and
// waiters are what a host ends, holders seldom.
class owner_watch {
 public:
  owner_watch() = default;
  ~owner_watch() { close(); }
  owner_watch(const owner_watch&) = delete;
  owner_watch& operator=(const owner_watch&) = delete;

  bool has_ended(DWORD owner) {
    DWORD caller_error = GetLastError();
    if (owner != owner_) {  // a new holder since the last stall: seldom
      close();
      owner_ = owner;
    }
    bool ended;
    if (handle_ == nullptr) handle_ = OpenThread(SYNCHRONIZE, /*inherit=*/FALSE, owner);
    if (handle_ == nullptr) ended = GetLastError() == ERROR_INVALID_PARAMETER;
    else ended = WaitForSingleObject(handle_, 0) == WAIT_OBJECT_0;
    SetLastError(caller_error);
    return ended;
  }

 private:
  void close() {
    if (handle_ != nullptr) CloseHandle(handle_);
    handle_ = nullptr;
  }
  DWORD owner_ = 0;
  HANDLE handle_ = nullptr;
};

// After a leave that made done: wakes the ticket it lets in, and the waiters
// let in earlier that sleep on the lock word. A sleeper counts itself before
// it looks, and a leave moves done before it looks at the count (each an
// interlocked operation, a full barrier): either the leave sees the sleeper,
// or the sleeper sees the leave. WaitOnAddress then sleeps only while the word
// still holds what the sleeper saw.
void wake_sleepers(fair_lock& lock, LONG done) {
  sleeper_slot& entering = slot_of(lock, done + tickets_let_in - 1);
  if (entering.sleepers != 0) {
    InterlockedIncrement(&entering.wakes);
    WakeByAddressAll(const_cast<LONG*>(&entering.wakes));
  }
  if (lock.owner_sleepers != 0) WakeByAddressAll(const_cast<DWORD*>(&lock.owner));
}

// After a stall: takes the lock word from a holder that ended without leaving
// (terminated inside a line, or ended by ExitProcess before a DllMain logs),
// counting the leave it never made. The line that holder was writing may stay
// cut short: better than every later line waiting for ever.
bool take_over_from_ended(fair_lock& lock, DWORD me, owner_watch& watch) {
  DWORD owner = lock.owner;
  if (owner == 0) return false;
  if (!watch.has_ended(owner) ||  // its handle stays open across the exchange
      InterlockedCompareExchange(reinterpret_cast<volatile LONG*>(&lock.owner),
                                 static_cast<LONG>(me), static_cast<LONG>(owner)) !=
          static_cast<LONG>(owner))
    return false;
  lock.depth = 0;
  wake_sleepers(lock, InterlockedIncrement(&lock.done));
  return true;
}

// Sleeps on the ticket's slot until it is let in. A thread that drew a ticket
// and ended before it left (terminated, or ended by ExitProcess while it
// waited) never moves done on: a sleeper that finds done where it was a long
// sleep ago, and the lock free or its holder ended, comes in anyway. The lock
// word alone keeps holders apart; the tickets only order them.
void wait_for_entry(fair_lock& lock, LONG ticket, owner_watch& watch) {
  if (turns_before(lock, ticket) < tickets_let_in) return;
  sleeper_slot& slot = slot_of(lock, ticket);
  InterlockedIncrement(&slot.sleepers);
  DWORD caller_error = GetLastError();  // a timed-out sleep sets its own
  LONG done_before = lock.done;
  for (;;) {
    LONG wakes = slot.wakes;  // before done: a leave moves done, then wakes
    if (turns_before(lock, ticket) < tickets_let_in) break;
    if (!WaitOnAddress(&slot.wakes, &wakes, sizeof wakes, stalled_ms) &&
        lock.done == done_before) {
      DWORD owner = lock.owner;
      if (owner == 0 || watch.has_ended(owner)) break;
    }
    done_before = lock.done;
  }
  SetLastError(caller_error);
  InterlockedDecrement(&slot.sleepers);
}

// Sleeps until the lock word is free, or until no line left for a while: true
// then.
bool sleep_while_held(fair_lock& lock) {
  InterlockedIncrement(&lock.owner_sleepers);
  DWORD caller_error = GetLastError();  // a timed-out sleep sets its own
  LONG done_before = lock.done;
  bool stalled = false;
  for (;;) {
    DWORD owner = lock.owner;
    if (owner == 0 || stalled) break;
    stalled = !WaitOnAddress(&lock.owner, &owner, sizeof owner, stalled_ms) &&
              lock.done == done_before;
    done_before = lock.done;
  }
  SetLastError(caller_error);
  InterlockedDecrement(&lock.owner_sleepers);
  return stalled;
}

bool try_take(fair_lock& lock, DWORD me) {
  return InterlockedCompareExchange(reinterpret_cast<volatile LONG*>(&lock.owner),
                                    static_cast<LONG>(me), 0) == 0;
}

// Takes the lock word for a ticket that was let in: at once when the lock is
// free and the ticket's turn has come, after turn_ticks of a free lock when
// not (the waiter whose turn it is may not be running); sleeps when no line
// left for looking_ticks. True when it took the lock from an ended holder.
bool take(fair_lock& lock, LONG ticket, DWORD me, owner_watch& watch) {
  for (;;) {
    unsigned long long give_up = 0, free_since = 0;
    LONG seen_done = lock.done;
    for (int look = 0;; ++look) {
      if (lock.owner == 0) {
        if (turns_before(lock, ticket) <= 0) {
          if (try_take(lock, me)) return false;
        } else {
          unsigned long long now = __rdtsc();
          if (free_since == 0) free_since = now;
          else if (now - free_since > turn_ticks && try_take(lock, me)) return false;
        }
      } else {
        free_since = 0;
      }
      // A yield takes a microsecond or so: only a waiter with others before it
      // yields, the next in line keeps looking closely.
      if (look < pauses_before_yielding || turns_before(lock, ticket) <= 1)
        YieldProcessor();
      else
        SwitchToThread();
      if (look % 16 == 15) {
        unsigned long long now = __rdtsc();
        LONG done = lock.done;
        if (give_up == 0 || done != seen_done) {
          seen_done = done;
          give_up = now + looking_ticks;
        } else if (now > give_up) {
          break;
        }
      }
    }
    if (sleep_while_held(lock) && take_over_from_ended(lock, me, watch)) return true;
  }
}

}  // namespace

void lock_init(lock_storage& storage) { new (storage.bytes) fair_lock{}; }

bool lock_enter(lock_storage& storage) {
  fair_lock& lock = as_lock(storage);
  DWORD me = GetCurrentThreadId();
  if (lock.owner == me) {  // only the holder can find its own id there
    ++lock.depth;
    return false;
  }
  LONG ticket = InterlockedExchangeAdd(&lock.next_ticket, 1);
  owner_watch watch;
  wait_for_entry(lock, ticket, watch);
  return take(lock, ticket, me, watch);
}

void lock_leave(lock_storage& storage) {
  fair_lock& lock = as_lock(storage);
  if (lock.depth > 0) {
    --lock.depth;
    return;
  }
  InterlockedExchange(reinterpret_cast<volatile LONG*>(&lock.owner), 0);
  wake_sleepers(lock, InterlockedIncrement(&lock.done));
}

void lock_delete(lock_storage& storage) { as_lock(storage).~fair_lock(); }

local_time read_local_time() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
}

system_time read_system_time() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return (static_cast<system_time>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

// The conversion GetLocalTime makes: the zone's bias of this moment, then the fields.
local_time local_time_of(system_time moment) {
  FILETIME utc{static_cast<DWORD>(moment), static_cast<DWORD>(moment >> 32)};
  FILETIME local;
  SYSTEMTIME fields;
  if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &fields))
    return read_local_time();
  return {fields.wYear, fields.wMonth, fields.wDay, fields.wHour, fields.wMinute, fields.wSecond};
}

// Without a debugger, OutputDebugString raises an exception that the host's
// vectored handlers see: one that sets errno must not leave it changed.
void debugger_output(const char* text) {
  errno_keeper keep;
  OutputDebugStringA(text);
}
void debugger_output_wide(const char16_t* text) {
  errno_keeper keep;
  OutputDebugStringW(wide(text));
}

int read_executable_path(char16_t (&buffer)[executable_path_capacity]) {
  return static_cast<int>(GetModuleFileNameW(/*module=*/nullptr,
                                             reinterpret_cast<wchar_t*>(buffer),
                                             executable_path_capacity));
}

directory_result create_directory(const char16_t* path) {
  if (CreateDirectoryW(wide(path), /*security=*/nullptr)) return directory_result::created;
  return directory_error(GetLastError());
}

file_handle create_log_file(const char16_t* path) {
  HANDLE file = CreateFileW(wide(path), GENERIC_WRITE, FILE_SHARE_READ, /*security=*/nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, /*template=*/nullptr);
  return reinterpret_cast<file_handle>(file);
}

std::uint32_t write_file(file_handle file, const void* bytes, std::uint32_t count) {
  DWORD written = 0;
  WriteFile(reinterpret_cast<HANDLE>(file), bytes, count, &written, /*overlapped=*/nullptr);
  return written;
}

void close_file(file_handle file) { CloseHandle(reinterpret_cast<HANDLE>(file)); }

standard_output find_standard_output() {
  HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return {invalid_file, false};
  SetLastError(NO_ERROR);  // tells an unknown type from a failed call
  DWORD type = GetFileType(handle);
  if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) return {invalid_file, false};
  return {reinterpret_cast<file_handle>(handle), type == FILE_TYPE_CHAR};
}

void write_standard_output(file_handle handle, const char* bytes, std::size_t count) {
  while (count > 0) {
    DWORD written = 0;
    if (!WriteFile(reinterpret_cast<HANDLE>(handle), bytes, static_cast<DWORD>(count), &written,
                   /*overlapped=*/nullptr) ||
        written == 0)
      return;
    bytes += written;
    count -= written;
  }
}

bool append_exit_teardown(void (*teardown)()) {
  errno_keeper keep;  // the exit-time list grows with msvcrt's realloc
  return std::atexit(teardown) == 0;
}

bool prepare_formatting() {
  classic_locale = _create_locale(LC_ALL, "C");
  return classic_locale != nullptr;
}

void release_formatting() {
  if (classic_locale != nullptr) _free_locale(classic_locale);
  classic_locale = nullptr;
}

namespace {

// The text of a format over capacity - 1 bytes and a NUL, as format_message
// promises. character: the format is one conversion of the c family alone.
int format_within(char* buffer, std::size_t capacity, const char* format, std::va_list args,
                  bool character) {
  std::size_t limit = capacity - 1;
  buffer[limit - 1] = untouched_mark;
  errno = 0;
  int length = run_formatter(buffer, limit, format, args);
  if (errno == EILSEQ) {
    // An encoding error, a %ls or %lc character that the classic locale cannot
    // represent: msvcrt then returns -1 for %ls, but for %lc it writes the rest
    // of the message and returns its length. A failure either way, not a
    // message to write, unless it lies beyond the limit.
    // A c-family conversion alone returns 0 either way (below), so only a
    // shorter run can tell.
    bool within = (!character && length >= 0 && static_cast<std::size_t>(length) < limit) ||
                  encoding_error_within(buffer, limit, format, args);
    length = within ? -1 : static_cast<int>(limit);
  } else if (character && length == 0) {
    // msvcrt under Wine ignores the output error of a c-family conversion and
    // returns the length before it: 0 for the conversion alone, which then
    // either made no text (a precision of 0) or filled the limit.
    length = longer_than_limit(buffer, limit, format, args) ? static_cast<int>(limit) : 0;
  } else if (length < 0) {
    // -1 is otherwise a text longer than the limit, or a formatter that gave
    // up part-way; only the first is a message to write.
    length = longer_than_limit(buffer, limit, format, args) ? static_cast<int>(limit) : -1;
  }
  if (length >= 0) buffer[length] = '\0';
  return length;
}

// format_within over a conversion and the values that follow text.
int format_values(char* buffer, std::size_t capacity, bool character, const char* text, ...) {
  std::va_list args;
  va_start(args, text);
  int length = format_within(buffer, capacity, text, args, character);
  va_end(args);
  return length;
}

}  // namespace

int format_message(char* buffer, std::size_t capacity, const char* format, std::va_list args) {
  if (classic_locale == nullptr) return -1;
  errno_keeper keep;
  return format_within(buffer, capacity, format, args, /*character=*/false);
}

int format_short_message(char* buffer, std::size_t capacity, const char* format,
                         std::va_list args) {
  if (classic_locale == nullptr) return -1;
  errno_keeper keep;
  std::size_t room = capacity - 2;
  errno = 0;
  int length = run_formatter(buffer, room, format, args);
  // msvcrt stops at the first byte that does not fit: an encoding error that
  // it still met lies within the room, so before the cut.
  if (errno == EILSEQ) return -1;
  if (length < 0) return message_reaches_cut;
  buffer[length] = '\0';
  return length;
}

int format_conversion(char* buffer, std::size_t capacity, const char* text,
                      const conversion_arguments& arguments, bool character) {
  if (classic_locale == nullptr) return -1;
  errno_keeper keep;
  // The values go to msvcrt through a list of their own, each with its type.
  return call_with_values(arguments, [&](auto... values) {
    return format_values(buffer, capacity, character, text, values...);
  });
}

void yield_processor() { SwitchToThread(); }

}  // namespace quorrel::platform
