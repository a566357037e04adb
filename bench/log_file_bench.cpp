// Lines per second to the log file alone, beside two plain loops: (a) one
// WriteFile of a line of the same length per line, the physical limit, and
// (b) the same plus reading the clock and formatting message and header with
// msvcrt, as a naive implementation would. Also the one-time cost of the open.
#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "bench_clock.h"
#include "quorrel.h"

namespace {

constexpr long lines_per_round = 20'000;
constexpr int round_count = 7;
constexpr double aim = 1.3;
constexpr double aim_against_write = 1.4;
constexpr int first_request = 100'000;  // keeps every line the same length
constexpr const char* message_format = "request %d served in %.3f ms from %s";
// The same line length with conversions that the library composes by hand.
constexpr const char* plain_format = "request %d served in %s ms from %s";
constexpr const char* plain_served_ms = "100.137";
constexpr const char* host = "10.0.0.17";
constexpr const char* logger_name = "bench.server";

// Always seven characters with %.3f, like the request number always six digits.
double served_ms(int request) { return 100 + (request % 1000) * 0.137; }

// The directory for all files: the first argument, else a new folder in TEMP.
std::wstring bench_directory(int argc, char** argv) {
  if (argc > 1) {
    wchar_t given[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, argv[1], -1, given, MAX_PATH);
    return given;
  }
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  return std::wstring(temp) + L"quorrel_log_file_bench_" + std::to_wstring(GetCurrentProcessId());
}

// A file opened the way the library opens its log file.
class plain_file {
 public:
  explicit plain_file(const std::wstring& path)
      : path_(path),
        handle_(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~plain_file() {
    CloseHandle(handle_);
    DeleteFileW(path_.c_str());
  }
  plain_file(const plain_file&) = delete;
  plain_file& operator=(const plain_file&) = delete;

  bool is_open() const { return handle_ != INVALID_HANDLE_VALUE; }
  void write(const char* bytes, int count) {
    DWORD written = 0;
    WriteFile(handle_, bytes, static_cast<DWORD>(count), &written, nullptr);
  }

 private:
  std::wstring path_;
  HANDLE handle_;
};

// The message with msvcrt's formatter, as a naive logger would.
int format_message(char* buffer, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int length = _vsnprintf(buffer, size - 1, format, args);
  va_end(args);
  buffer[size - 1] = '\0';
  return length;
}

// The whole line: header and message, with msvcrt's formatter.
int naive_line(char* line, size_t size, int request) {
  char message[512];
  format_message(message, sizeof message, message_format, request, served_ms(request), host);
  SYSTEMTIME t;
  GetLocalTime(&t);
  int length = _snprintf(line, size - 1, "%04d%02d%02d %02d:%02d:%02d %s [%s] -- %s\r\n", t.wYear,
                         t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, "INFO", logger_name,
                         message);
  line[size - 1] = '\0';
  return length;
}

double ns_per_library_line(logger* target) {
  return bench::time_ns([&] {
           for (int i = 0; i < lines_per_round; ++i) {
             int request = first_request + i;
             zov_write_log(target, ZOV_INFO, message_format, request, served_ms(request), host);
           }
         }) /
         lines_per_round;
}

double ns_per_plain_format_line(logger* target) {
  return bench::time_ns([&] {
           for (int i = 0; i < lines_per_round; ++i)
             zov_write_log(target, ZOV_INFO, plain_format, first_request + i, plain_served_ms, host);
         }) /
         lines_per_round;
}

double ns_per_plain_write(plain_file& file, const char* line, int length) {
  return bench::time_ns([&] {
           for (int i = 0; i < lines_per_round; ++i) file.write(line, length);
         }) /
         lines_per_round;
}

double ns_per_naive_line(plain_file& file) {
  return bench::time_ns([&] {
           char line[1024];
           for (int i = 0; i < lines_per_round; ++i)
             file.write(line, naive_line(line, sizeof line, first_request + i));
         }) /
         lines_per_round;
}

void print_row(const char* label, const bench::rounds& ns, const bench::rounds& library) {
  std::printf("  %-52s %11.0f %11.0f %8.0f", label, 1e9 / ns.median(), 1e9 / ns.best(),
              ns.median());
  if (&ns != &library) std::printf(" %12.2f", library.median() / ns.median());
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  std::wstring directory = bench_directory(argc, argv);
  logger* target = zov_get_logger(logger_name);
  zov_set_logger_level(target, ZOV_OUTPUT_DEBUGGER, 0);  // a wineserver round trip per line
  zov_set_logger_level(target, ZOV_OUTPUT_CONSOLE, 0);
  if (zov_set_log_dir(reinterpret_cast<const zov_char16*>(directory.c_str())) != 1) {
    std::printf("zov_set_log_dir refused the directory\n");
    return 1;
  }
  // An empty message passes the threshold test and the formatter's first use
  // without composing a line, so the first line below pays for the open alone.
  zov_write_log(target, ZOV_INFO, "%s", "");
  double first_line_ns = bench::time_ns([&] {
    zov_write_log(target, ZOV_INFO, message_format, first_request, served_ms(first_request), host);
  });

  plain_file loop_a(directory + L"\\loop_a.log"), loop_b(directory + L"\\loop_b.log");
  if (!loop_a.is_open() || !loop_b.is_open()) {
    std::printf("cannot create the loops' files in the bench directory\n");
    return 1;
  }
  char same_length_line[1024];
  int line_length = naive_line(same_length_line, sizeof same_length_line, first_request);

  bench::rounds library, library_plain, plain_write, naive;
  for (int round = 0; round < round_count; ++round) {
    library.add(ns_per_library_line(target));
    library_plain.add(ns_per_plain_format_line(target));
    plain_write.add(ns_per_plain_write(loop_a, same_length_line, line_length));
    naive.add(ns_per_naive_line(loop_b));
  }

  std::printf("Log file (quorrel.dll under Wine): %d rounds of %ld lines of %d bytes each\n",
              round_count, lines_per_round, line_length);
  std::printf("  %-52s %11s %11s %8s %12s\n", "", "lines/s med", "lines/s best", "ns/line",
              "library/loop");
  print_row("library: zov_write_log, file output only", library, library);
  print_row("library: the same line from %d and %s only", library_plain, library_plain);
  print_row("(a) WriteFile of the line", plain_write, library);
  print_row("(b) GetLocalTime + _vsnprintf + _snprintf + WriteFile", naive, library);
  std::printf("  (library/loop: time per line, ratio of medians; aim against (b): at most %.1f)\n",
              aim);
  std::printf("  library line / (a), aim at most %.1f: %.2f with %%.3f, %.2f with %%d and %%s only\n",
              aim_against_write, library.median() / plain_write.median(),
              library_plain.median() / plain_write.median());
  std::printf("  open of the log file: first line %.0f us - later line %.1f us = %.0f us "
              "(one sample)\n", first_line_ns / 1e3, library.median() / 1e3,
              (first_line_ns - library.median()) / 1e3);
  return 0;
}
