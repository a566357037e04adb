/* file_host.c: writes lines through quorrel.dll for the log-file tests, in the
 * scenario that argv[1] names.
 *
 *   contents        root-logger lines at INFO, WARN (a NUL inside), FATAL (a line
 *                   feed inside), DEBUG (not for the file) and ERROR
 *   debug_only      DEBUG lines only, then an accepted zov_set_log_dir, then one more
 *   dirs DIR...     zov_set_log_dir(DIR) for each DIR, each taken; a line; a late
 *                   directory, refused; another line
 *   moved_dir       zov_set_log_dir(L"logs"), then the current folder moves to
 *                   ..\moved (created by the host); two lines
 *   missing_parent  the directory absent\child; console threshold 4; a line, then
 *                   absent created by the host, another line
 *   share           a line; file_probe.exe run on the open log file; another line
 *   truncate        pre-creates, full of old bytes, the file that the first line
 *                   will open; ends with 3 when the second turned in between
 *   threads         the file alone (debugger threshold 0); 8 threads at once,
 *                   each writing "thread T line N" for N from 0 to 1999
 */
#include <string.h>

#include "host_support.h"
#include "quorrel.h"

static logger* root;

/* One zov_write_log call that must compose a line. */
#define WRITE_LINE(level, ...) \
  check(zov_write_log(root, level, __VA_ARGS__) == 1, "zov_write_log returned 0")

static int contents(void) {
  WRITE_LINE(ZOV_INFO, "first line");
  WRITE_LINE(ZOV_WARN, "nul %c inside", 0);
  WRITE_LINE(ZOV_FATAL, "two\nparts");
  WRITE_LINE(ZOV_DEBUG, "debug line %d", 5);
  WRITE_LINE(ZOV_ERROR, "%d%% done", 50);
  return 0;
}

static int debug_only(void) {
  WRITE_LINE(ZOV_DEBUG, "debug line %d", 1);
  WRITE_LINE(ZOV_DEBUG, "debug line %d", 2);
  check(zov_set_log_dir(L"unused") == 1, "zov_set_log_dir refused after DEBUG lines");
  WRITE_LINE(ZOV_DEBUG, "debug line %d", 3);
  return 0;
}

static int dirs(int count, char** directories) {
  int i;
  for (i = 0; i < count; ++i) {
    wchar_t wide[MAX_PATH];
    check(MultiByteToWideChar(CP_ACP, 0, directories[i], -1, wide, MAX_PATH) > 0, "argument");
    check(zov_set_log_dir(wide) == 1, "zov_set_log_dir refused a directory");
  }
  WRITE_LINE(ZOV_INFO, "line %d", 1);
  check(zov_set_log_dir(L"late") == 0, "zov_set_log_dir took a directory after the first line");
  WRITE_LINE(ZOV_INFO, "line %d", 2);
  return 0;
}

/* A relative directory names a folder below the current folder of the open. */
static int moved_dir(void) {
  check(zov_set_log_dir(L"logs") == 1, "zov_set_log_dir refused logs");
  check(CreateDirectoryW(L"..\\moved", NULL), "CreateDirectoryW ..\\moved");
  check(SetCurrentDirectoryW(L"..\\moved"), "SetCurrentDirectoryW ..\\moved");
  WRITE_LINE(ZOV_INFO, "line %d", 1);
  WRITE_LINE(ZOV_INFO, "line %d", 2);
  return 0;
}

static int missing_parent(void) {
  check(zov_set_log_dir(L"absent\\child") == 1, "zov_set_log_dir refused absent\\child");
  zov_set_logger_level(root, ZOV_OUTPUT_CONSOLE, ZOV_INFO);
  WRITE_LINE(ZOV_INFO, "line %d", 1);
  check(GetFileAttributesW(L"absent") == INVALID_FILE_ATTRIBUTES, "absent exists");
  check(CreateDirectoryW(L"absent", NULL), "CreateDirectoryW absent");
  WRITE_LINE(ZOV_INFO, "line %d", 2);
  check(zov_set_log_dir(L"late") == 0, "zov_set_log_dir took a directory after a failed open");
  return 0;
}

/* Runs file_probe.exe on the log file while this process holds it open; the
 * probe writes its findings to the standard output it inherits. */
static int share(void) {
  wchar_t dir[MAX_PATH], path[MAX_PATH], command[3 * MAX_PATH];
  STARTUPINFOW startup;
  PROCESS_INFORMATION probe;

  WRITE_LINE(ZOV_INFO, "line %d", 1);
  default_log_dir(dir);
  only_log_file(dir, path);
  program_dir(dir);
  swprintf(command, 3 * MAX_PATH, L"\"%lsfile_probe.exe\" \"%ls\"", dir, path);

  memset(&startup, 0, sizeof startup);
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  SetHandleInformation(startup.hStdOutput, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  check(CreateProcessW(NULL, command, NULL, NULL, /*inherit_handles=*/TRUE, 0, NULL, NULL, &startup,
                       &probe),
        "CreateProcessW file_probe.exe");
  WaitForSingleObject(probe.hProcess, INFINITE);
  CloseHandle(probe.hThread);
  CloseHandle(probe.hProcess);

  WRITE_LINE(ZOV_INFO, "line %d", 2);
  return 0;
}

/* The file that an open at this moment would create, from the executable's
 * base name and the local time. */
static void file_for_now(wchar_t* path) {
  wchar_t dir[MAX_PATH], exe[MAX_PATH];
  wchar_t* dot;
  SYSTEMTIME now;
  default_log_dir(dir);
  check(GetModuleFileNameW(NULL, exe, MAX_PATH) > 0, "GetModuleFileNameW");
  dot = wcsrchr(exe, L'.');
  if (dot != NULL) *dot = L'\0';
  GetLocalTime(&now);
  swprintf(path, MAX_PATH, L"%ls\\%ls_%04d%02d%02d_%02d%02d%02d.log", dir, wcsrchr(exe, L'\\') + 1,
           now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);
}

static int pre_created(void) {
  static char old[10000];
  wchar_t dir[MAX_PATH], path[MAX_PATH];
  DWORD written = 0;
  HANDLE file;

  default_log_dir(dir);
  check(CreateDirectoryW(dir, NULL), "CreateDirectoryW log");
  file_for_now(path);
  file = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  check(file != INVALID_HANDLE_VALUE, "pre-creating the log file");
  memset(old, 'o', sizeof old);
  check(WriteFile(file, old, sizeof old, &written, NULL) && written == sizeof old, "old bytes");
  CloseHandle(file);

  WRITE_LINE(ZOV_INFO, "line %d", 1);
  if (find_log_files(dir, path) != 1) {
    fprintf(stderr, "the second turned before the open\n");
    return 3;
  }
  return 0;
}

enum { writer_count = 8, lines_per_writer = 2000 };

static DWORD WINAPI write_lines(void* number) {
  int i;
  for (i = 0; i < lines_per_writer; ++i)
    WRITE_LINE(ZOV_INFO, "thread %d line %d", (int)(INT_PTR)number, i);
  return 0;
}

/* Many threads contending for the lock with short lines, each held briefly. */
static int threads(void) {
  HANDLE writers[writer_count];
  int i;
  zov_set_logger_level(root, ZOV_OUTPUT_DEBUGGER, 0);
  for (i = 0; i < writer_count; ++i) {
    writers[i] = CreateThread(NULL, 0, write_lines, (void*)(INT_PTR)i, 0, NULL);
    check(writers[i] != NULL, "CreateThread");
  }
  check(WaitForMultipleObjects(writer_count, writers, TRUE, 60000) == WAIT_OBJECT_0,
        "writers did not end");
  for (i = 0; i < writer_count; ++i) CloseHandle(writers[i]);
  return 0;
}

int main(int argc, char** argv) {
  const char* scenario = argc > 1 ? argv[1] : "";
  root = zov_get_logger(NULL);
  if (strcmp(scenario, "contents") == 0) return contents();
  if (strcmp(scenario, "debug_only") == 0) return debug_only();
  if (strcmp(scenario, "dirs") == 0) return dirs(argc - 2, argv + 2);
  if (strcmp(scenario, "moved_dir") == 0) return moved_dir();
  if (strcmp(scenario, "missing_parent") == 0) return missing_parent();
  if (strcmp(scenario, "share") == 0) return share();
  if (strcmp(scenario, "truncate") == 0) return pre_created();
  if (strcmp(scenario, "threads") == 0) return threads();
  fprintf(stderr, "usage: file_host.exe SCENARIO [ARGUMENTS...]\n");
  return 1;
}
