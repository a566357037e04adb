// The platform services on Win32: KERNEL32 and msvcrt, and what newer
// Windows adds, looked up at load.
// The only file of the library that includes <windows.h>.
#include <windows.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <atomic>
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

// The system's own wait on a word (Windows 8 and later), looked up at load so
// that the DLL loads on older Windows too; null there, and the locks' waits
// then use one auto-reset event each.
using wait_on_address_function = BOOL(WINAPI*)(volatile VOID* address, PVOID compare,
                                               SIZE_T size, DWORD milliseconds);
using wake_by_address_function = VOID(WINAPI*)(PVOID address);
wait_on_address_function wait_on_address;
wake_by_address_function wake_by_address_single;
// ntdll's RtlDllShutdownInProgress: true once the process has begun to end.
using shutdown_in_progress_function = BOOLEAN(NTAPI*)();
shutdown_in_progress_function dll_shutdown_in_progress;

// Ticks per second of QueryPerformanceCounter, read at load; never 0.
std::uint64_t counter_frequency = 1;

// Set by the tests only, to run the waits of older Windows on a newer one.
constexpr wchar_t event_waits_switch[] = L"QUORREL_TEST_EVENT_WAITS";

// A function of a module that the process has loaded already: none is loaded
// here, so the look-up needs nothing of the loader beyond its lock, which the
// attach holds anyway.
template <class Function>
Function loaded_function(const wchar_t* module, const char* name) {
  HMODULE handle = GetModuleHandleW(module);
  return handle == nullptr ? nullptr : reinterpret_cast<Function>(
                                           reinterpret_cast<void*>(GetProcAddress(handle, name)));
}

HANDLE event_of(const lock_waits& waits) { return reinterpret_cast<HANDLE>(waits.event); }

// A sleep where a lock has no event (it could not be made): short naps.
constexpr DWORD nap_ms = 1;

}  // namespace

void prepare_waiting() {
  LARGE_INTEGER frequency;
  if (QueryPerformanceFrequency(&frequency) && frequency.QuadPart > 0)
    counter_frequency = static_cast<std::uint64_t>(frequency.QuadPart);
  dll_shutdown_in_progress =
      loaded_function<shutdown_in_progress_function>(L"ntdll.dll", "RtlDllShutdownInProgress");
  if (GetEnvironmentVariableW(event_waits_switch, /*buffer=*/nullptr, /*size=*/0) != 0) return;
  // The API set that documents them, then the module that holds them on every
  // Windows that has them (and under Wine).
  for (const wchar_t* module : {L"api-ms-win-core-synch-l1-2-0.dll", L"kernelbase.dll"}) {
    wait_on_address = loaded_function<wait_on_address_function>(module, "WaitOnAddress");
    wake_by_address_single =
        loaded_function<wake_by_address_function>(module, "WakeByAddressSingle");
    if (wait_on_address != nullptr && wake_by_address_single != nullptr) return;
  }
  wait_on_address = nullptr;
  wake_by_address_single = nullptr;
}

std::uint32_t current_thread_id() { return GetCurrentThreadId(); }

// The thread object is signalled once the thread has ended; OpenThread fails
// with ERROR_INVALID_PARAMETER when no thread has the id. Any other failure
// (access denied) counts as running.
bool thread_has_ended(std::uint32_t id) {
  HANDLE thread = OpenThread(SYNCHRONIZE, /*inherit=*/FALSE, id);
  if (thread == nullptr) return GetLastError() == ERROR_INVALID_PARAMETER;
  bool ended = WaitForSingleObject(thread, /*milliseconds=*/0) == WAIT_OBJECT_0;
  CloseHandle(thread);
  return ended;
}

bool process_ending() { return dll_shutdown_in_progress != nullptr && dll_shutdown_in_progress(); }

std::uint64_t read_steady_microseconds() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  std::uint64_t ticks = static_cast<std::uint64_t>(now.QuadPart);
  return ticks / counter_frequency * 1'000'000 + ticks % counter_frequency * 1'000'000 / counter_frequency;
}

void yield_processor() { SwitchToThread(); }
void spin_pause() { YieldProcessor(); }

void lock_waits_init(lock_waits& waits) {
  HANDLE event = nullptr;
  if (wait_on_address == nullptr)
    event = CreateEventW(/*security=*/nullptr, /*manual_reset=*/FALSE, /*initial=*/FALSE,
                         /*name=*/nullptr);
  waits.event = reinterpret_cast<std::uintptr_t>(event);
}

void lock_waits_delete(lock_waits& waits) {
  if (event_of(waits) != nullptr) CloseHandle(event_of(waits));
  waits.event = 0;
}

// While the process ends, the address waits are left alone. The system keeps
// their queues in the process's own memory, behind locks of its own (Wine: a
// spin lock for each bucket of addresses), and the threads that the end
// stopped may have been inside WaitOnAddress or WakeByAddressSingle: a lock
// left held there makes every later wait or wake of the word spin for ever.
// So a sleeper naps and looks at the word, within its time-out, and a leave
// wakes no one. Events live in the kernel: their waits are safe then.
namespace {

void nap_while(const std::atomic<std::uint32_t>& word, std::uint32_t value,
               std::uint32_t timeout_ms) {
  std::uint64_t start = read_steady_microseconds();
  while (word.load(std::memory_order_relaxed) == value &&
         read_steady_microseconds() - start < std::uint64_t{timeout_ms} * 1000)
    Sleep(nap_ms);
}

}  // namespace

void wait_while(lock_waits& waits, const std::atomic<std::uint32_t>& word, std::uint32_t value,
                std::uint32_t timeout_ms) {
  if (wait_on_address != nullptr) {
    if (process_ending())
      nap_while(word, value, timeout_ms);
    else
      wait_on_address(const_cast<std::atomic<std::uint32_t>*>(&word), &value, sizeof value,
                      timeout_ms);
    return;
  }
  // An auto-reset event keeps a wake that came before the sleep.
  if (word.load(std::memory_order_relaxed) != value) return;
  if (event_of(waits) != nullptr) WaitForSingleObject(event_of(waits), timeout_ms);
  else Sleep(nap_ms);
}

void wake_one(lock_waits& waits, std::atomic<std::uint32_t>& word) {
  if (wake_by_address_single != nullptr) {
    if (!process_ending()) wake_by_address_single(&word);  // the sleepers nap (nap_while)
  } else if (event_of(waits) != nullptr) SetEvent(event_of(waits));
}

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

}  // namespace quorrel::platform
