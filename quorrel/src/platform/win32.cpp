// The platform services on Win32: KERNEL32 and msvcrt.
// The only file of the library that includes <windows.h>.
#include <windows.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"

// msvcrt's own formatter with an explicit locale. The mingw headers route the
// printf family to mingw's implementation, which follows the host's locale.
extern "C" _CRTIMP int __cdecl _vsnprintf_l(char* buffer, size_t count, const char* format,
                                           _locale_t locale, va_list args);

namespace quorrel::platform {
namespace {

static_assert(sizeof(CRITICAL_SECTION) <= sizeof(lock_storage::bytes), "lock storage too small");
static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 paths");

CRITICAL_SECTION* section(lock_storage& lock) { return reinterpret_cast<CRITICAL_SECTION*>(lock.bytes); }
const wchar_t* wide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }

// The classic "C" locale, made at load and freed at unload; null when it could
// not be made, and then every message fails to format.
_locale_t classic_locale;

// Bytes that the formatter is unlikely to leave at the end of a long text.
constexpr char untouched_mark = '\x7f';
constexpr char other_untouched_mark = '\x01';

// After _vsnprintf_l returned -1: true when the formatter wrote all of the
// limit (a text longer than it), false when it stopped short, as it does when
// it gives up on a field width or precision that it cannot count. The mark is
// placed in the last byte before the call; when the text's own last byte
// happens to equal it, a second run with another mark tells the two apart.
bool filled_to_limit(char* buffer, std::size_t limit, const char* format, std::va_list args) {
  if (buffer[limit - 1] != untouched_mark) return true;
  buffer[limit - 1] = other_untouched_mark;
  _vsnprintf_l(buffer, limit, format, classic_locale, args);
  return buffer[limit - 1] != other_untouched_mark;
}

// The error of the last failed call, in the terms the core needs.
directory_result directory_error(DWORD error) {
  return error == ERROR_ALREADY_EXISTS ? directory_result::already_exists : directory_result::failed;
}

}  // namespace

// errno is msvcrt's, per thread: a host linked to msvcrt shares it. The last
// error is read first and set last, so that msvcrt's look-up of its per-thread
// data, which may touch it, runs inside the pair.
caller_error_state read_caller_error_state() {
  DWORD last_error = GetLastError();
  int* location = &errno;
  return {last_error, *location, location};
}

void restore_caller_error_state(const caller_error_state& saved) {
  *saved.run_time_errno_location = saved.run_time_errno;
  SetLastError(saved.last_error);
}

void* allocate(std::size_t size) { return HeapAlloc(GetProcessHeap(), /*flags=*/0, size); }
void release(void* block) {
  if (block != nullptr) HeapFree(GetProcessHeap(), /*flags=*/0, block);
}

void lock_init(lock_storage& lock) { InitializeCriticalSection(section(lock)); }

// A line holds the lock for a few microseconds. A thread that waits in
// EnterCriticalSection sleeps, and the section then hands itself to the sleeper
// at the next leave: every line pays a wake-up (a futex or wineserver round
// trip under Wine), and a burst of threads collapses into a convoy. So a waiter
// first polls the lock, letting other ready threads run between short spins
// in case the holder was preempted; only a lock held much longer than a line
// (a slow disk, a debugger) sends it to sleep. The section stays the lock
// itself: re-entry, and the system's handling of a holder that died, are its own.
void lock_enter(lock_storage& lock) {
  constexpr int spins_per_round = 100;
  constexpr int yielding_rounds = 64;
  CRITICAL_SECTION* s = section(lock);
  if (TryEnterCriticalSection(s)) return;
  HANDLE volatile* owner = &s->OwningThread;
  for (int round = 0; round < yielding_rounds; ++round) {
    for (int spin = 0; spin < spins_per_round; ++spin) {
      YieldProcessor();
      // Reading first keeps the spinning off the lock's cache line.
      if (*owner == nullptr && TryEnterCriticalSection(s)) return;
    }
    SwitchToThread();
  }
  EnterCriticalSection(s);
}

void lock_leave(lock_storage& lock) { LeaveCriticalSection(section(lock)); }
void lock_delete(lock_storage& lock) { DeleteCriticalSection(section(lock)); }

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

void debugger_output(const char* text) { OutputDebugStringA(text); }
void debugger_output_wide(const char16_t* text) { OutputDebugStringW(wide(text)); }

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

bool append_exit_teardown(void (*teardown)()) { return std::atexit(teardown) == 0; }

bool prepare_formatting() {
  classic_locale = _create_locale(LC_ALL, "C");
  return classic_locale != nullptr;
}

void release_formatting() {
  if (classic_locale != nullptr) _free_locale(classic_locale);
  classic_locale = nullptr;
}

int format_message(char* buffer, std::size_t capacity, const char* format, std::va_list args) {
  if (classic_locale == nullptr) return -1;
  std::size_t limit = capacity - 1;
  std::va_list again;
  va_copy(again, args);
  buffer[limit - 1] = untouched_mark;
  int& error = errno;  // msvcrt looks up the thread's errno on each use
  error = 0;
  int length = _vsnprintf_l(buffer, limit, format, classic_locale, args);
  // An encoding error, a %ls or %lc character that the classic locale cannot
  // represent, sets errno to EILSEQ. msvcrt then returns -1 for %ls, but for
  // %lc it writes the rest of the message and returns its length: a failure
  // either way, not a message to write.
  if (error == EILSEQ) {
    length = -1;
  } else if (length < 0) {
    // -1 is otherwise a text longer than the limit, or a formatter that gave
    // up part-way; only the first is a message to write.
    length = filled_to_limit(buffer, limit, format, again) ? static_cast<int>(limit) : -1;
  }
  va_end(again);
  if (length >= 0) buffer[length] = '\0';
  return length;
}

void yield_processor() { SwitchToThread(); }

}  // namespace quorrel::platform
