// The hand-made contenders: the write loop, the hand-written logger and fprintf.
#include "plain_contenders.h"

#include <cstdarg>

#include "../bench_clock.h"
#include "measure.h"

// msvcrt's own functions, named explicitly: libstdc++ turns the plain names
// into mingw's formatter.
extern "C" {
_CRTIMP int __cdecl _vsnprintf_l(char*, size_t, const char*, _locale_t, va_list);
int __cdecl __ms_fprintf(FILE*, const char*, ...);
}

namespace side_by_side {
namespace {

// Passing the locale with each call keeps the decimal point of %.3f a dot whatever locale the
// process has set. The result is the character count without the NUL, or negative when the text
// does not fit.
int format_classic(char* buffer, size_t size, _locale_t classic, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int length = _vsnprintf_l(buffer, size, format, classic, args);
  va_end(args);
  return length;
}

}  // namespace

bench_file::bench_file(const std::wstring& path)
    : handle_(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr)) {}

bench_file::~bench_file() {
  if (is_open()) CloseHandle(handle_);
}

// WriteFile needs somewhere to put the count when no OVERLAPPED is given, so written is passed
// though nothing reads it.
void bench_file::write(const char* bytes, int count) const {
  DWORD written = 0;
  WriteFile(handle_, bytes, static_cast<DWORD>(count), &written, nullptr);
}

msvcrt_formatter::msvcrt_formatter() : classic_(_create_locale(LC_ALL, "C")) {}
msvcrt_formatter::~msvcrt_formatter() { _free_locale(classic_); }

int msvcrt_formatter::message(char* buffer, size_t size, long line) const {
  return format_classic(buffer, size, classic_, message_format, request_number(line),
                        served_ms(line), host);
}

int msvcrt_formatter::header(char* buffer, size_t size, const SYSTEMTIME& t) const {
  return format_classic(buffer, size, classic_, header_format, t.wYear, t.wMonth, t.wDay, t.wHour,
                        t.wMinute, t.wSecond, level_name, logger_name);
}

// Returns the byte count, and the line is not NUL-terminated: callers must pass the length on. The
// buffer has to hold the whole header, because its length becomes the offset of the message.
int msvcrt_formatter::line(char* buffer, size_t size, const SYSTEMTIME& time, long line) const {
  int length = header(buffer, size, time);
  // The message starts on the header's NUL; the 2 held back are for CR LF. With a 128-byte buffer:
  // 34 for the header, 92 left for a message of 50, 86 in all.
  length += message(buffer + length, size - static_cast<size_t>(length) - 2, line);
  buffer[length++] = '\r';
  buffer[length++] = '\n';
  return length;
}

write_loop::write_loop(const std::wstring& path) : file_(path) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  length_ = msvcrt_formatter().line(line_, sizeof line_, now, 0);
}

double write_loop::ns_per_line(long lines) {
  return bench::time_ns([&] {
           for (long i = 0; i < lines; ++i) file_.write(line_, length_);
         }) /
         static_cast<double>(lines);
}

double write_loop::ns_per_stamped_line(long lines) {
  return bench::time_ns([&] {
           for (long i = 0; i < lines; ++i) {
             // The time read is dropped: only the cost of reading it counts, and the bytes written
             // stay those of line_.
             FILETIME now;
             GetSystemTimeAsFileTime(&now);
             file_.write(line_, length_);
           }
         }) /
         static_cast<double>(lines);
}

double hand_written_loop::ns_per_line(long lines) {
  char buffer[512];
  return bench::time_ns([&] {
           for (long i = 0; i < lines; ++i) {
             SYSTEMTIME now;
             GetLocalTime(&now);
             // The arguments are evaluated before the call, so buffer is filled by the time write
             // reads it.
             file_.write(buffer, formatter_.line(buffer, sizeof buffer, now, i));
           }
         }) /
         static_cast<double>(lines);
}

// Binary mode matters: line_format already ends in CR LF, and text mode would turn its LF into
// another CR LF, making 87 bytes.
fprintf_loop::fprintf_loop(const std::wstring& path) : file_(_wfopen(path.c_str(), L"wb")) {}

fprintf_loop::~fprintf_loop() {
  if (file_ != nullptr) std::fclose(file_);
}

double fprintf_loop::ns_per_line(long lines) {
  return bench::time_ns([&] {
           for (long i = 0; i < lines; ++i) {
             SYSTEMTIME t;
             GetLocalTime(&t);
             __ms_fprintf(file_, line_format, t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                          t.wSecond, level_name, logger_name, request_number(i), served_ms(i),
                          host);
             // Without the flush, stdio would gather many lines into one write, and the row would
             // no longer compare with one WriteFile per line.
             std::fflush(file_);
           }
         }) /
         static_cast<double>(lines);
}

}  // namespace side_by_side
