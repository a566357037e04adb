// The contenders without a logging library: what a host could write by hand.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>

#include "line_text.h"

namespace side_by_side {

// A file opened the way quorrel opens its log file: truncated, written
// through one handle, shared with readers only.
class bench_file {
 public:
  explicit bench_file(const std::wstring& path);
  ~bench_file();
  bench_file(const bench_file&) = delete;
  bench_file& operator=(const bench_file&) = delete;

  bool is_open() const { return handle_ != INVALID_HANDLE_VALUE; }
  void write(const char* bytes, int count) const;

 private:
  HANDLE handle_;
};

// A CRITICAL_SECTION held for one scope.
class section_guard {
 public:
  explicit section_guard(CRITICAL_SECTION& section) : section_(section) {
    EnterCriticalSection(&section_);
  }
  ~section_guard() { LeaveCriticalSection(&section_); }
  section_guard(const section_guard&) = delete;
  section_guard& operator=(const section_guard&) = delete;

 private:
  CRITICAL_SECTION& section_;
};

// The message and the header with msvcrt's formatter in the classic locale.
class msvcrt_formatter {
 public:
  msvcrt_formatter();
  ~msvcrt_formatter();
  msvcrt_formatter(const msvcrt_formatter&) = delete;
  msvcrt_formatter& operator=(const msvcrt_formatter&) = delete;

  // The message alone, as quorrel formats it before composing the line.
  int message(char* buffer, size_t size, long line) const;
  // The header alone, from one clock reading.
  int header(char* buffer, size_t size, const SYSTEMTIME& time) const;
  // Header, message, CR LF: the whole line.
  int line(char* buffer, size_t size, const SYSTEMTIME& time, long line) const;

 private:
  _locale_t classic_;
};

// A baseline: one WriteFile of a line formatted once beforehand.
class write_loop {
 public:
  explicit write_loop(const std::wstring& path);
  write_loop(const write_loop&) = delete;
  write_loop& operator=(const write_loop&) = delete;

  bool is_open() const { return file_.is_open(); }
  double ns_per_line(long lines);
  // The same with a read of the UTC clock before each write, as a line's stamp
  // needs: what a line costs at the least.
  double ns_per_stamped_line(long lines);

 private:
  bench_file file_;
  char line_[128];
  int length_;
};

// What a host writes by hand: read the clock, format header and message with
// msvcrt, one WriteFile.
class hand_written_loop {
 public:
  explicit hand_written_loop(const std::wstring& path) : file_(path) {}
  bool is_open() const { return file_.is_open(); }
  double ns_per_line(long lines);

 private:
  bench_file file_;
  msvcrt_formatter formatter_;
};

// msvcrt's fprintf of the whole line and fflush after each, on a file opened "wb".
class fprintf_loop {
 public:
  explicit fprintf_loop(const std::wstring& path);
  ~fprintf_loop();
  fprintf_loop(const fprintf_loop&) = delete;
  fprintf_loop& operator=(const fprintf_loop&) = delete;

  bool is_open() const { return file_ != nullptr; }
  double ns_per_line(long lines);

 private:
  std::FILE* file_;
};

}  // namespace side_by_side
