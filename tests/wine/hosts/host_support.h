/* host_support.h: small helpers of the log-file and lifecycle hosts: failing a
 * self-check, a logger with its three thresholds, the executable's folder, the
 * log file in a folder. */
#ifndef HOST_SUPPORT_H
#define HOST_SUPPORT_H

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

#include "quorrel.h"

/* Reports a failed self-check on stderr and ends the host with code 2. */
static void fail(const char* what) {
  fprintf(stderr, "%s (last error %lu)\n", what, GetLastError());
  fflush(stderr);
  ExitProcess(2);
}

static void check(int condition, const char* what) {
  if (!condition) fail(what);
}

/* The logger of that name, with its debugger, console and file thresholds. */
static logger* logger_with_levels(const char* name, int debugger, int console, int file) {
  logger* made = zov_get_logger(name);
  zov_set_logger_level(made, ZOV_OUTPUT_DEBUGGER, debugger);
  zov_set_logger_level(made, ZOV_OUTPUT_CONSOLE, console);
  zov_set_logger_level(made, ZOV_OUTPUT_FILE, file);
  return made;
}

/* The executable's folder with its trailing backslash (MAX_PATH units). */
static void program_dir(wchar_t* dir) {
  DWORD length = GetModuleFileNameW(NULL, dir, MAX_PATH);
  check(length > 0 && length < MAX_PATH, "GetModuleFileNameW");
  while (length > 0 && dir[length - 1] != L'\\') --length;
  dir[length] = L'\0';
}

/* Counts the *.log files in dir and leaves the path of the last one found in
 * path (MAX_PATH units). */
static int find_log_files(const wchar_t* dir, wchar_t* path) {
  wchar_t pattern[MAX_PATH];
  WIN32_FIND_DATAW found;
  HANDLE search;
  int count = 0;
  swprintf(pattern, MAX_PATH, L"%ls\\*.log", dir);
  search = FindFirstFileW(pattern, &found);
  if (search == INVALID_HANDLE_VALUE) return 0;
  do {
    swprintf(path, MAX_PATH, L"%ls\\%ls", dir, found.cFileName);
    ++count;
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return count;
}

/* The path of the only log file in dir; fails when there is not exactly one. */
static void only_log_file(const wchar_t* dir, wchar_t* path) {
  check(find_log_files(dir, path) == 1, "expected exactly one log file");
}

/* The default log folder, "log" beside the executable. */
static void default_log_dir(wchar_t* dir) {
  program_dir(dir);
  wcscat(dir, L"log");
}

#endif /* HOST_SUPPORT_H */
