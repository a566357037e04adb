/* forward_host.c: a host for the forwarding and collection tests.
 *
 * usage: forward_host.exe lines N [MS]
 *        forward_host.exe cases FILE
 *        forward_host.exe file DIR FILE GO
 *
 * lines: N quorrel lines "line I" (I from 1) at INFO through "flood" on the
 * debugger channel, MS milliseconds apart when MS is given. cases: each line of FILE is "q LEVEL NAME MESSAGE" (a
 * quorrel line through logger NAME at LEVEL, NAME and MESSAGE in hex) or
 * "r TEXT" (TEXT in hex, sent as it is with OutputDebugStringA), all to the
 * debugger channel. file: the cases of FILE as quorrel lines to the log file
 * in DIR only; lines and cases first print "host pid P". Then the host waits, the file open, until
 * the file GO exists, writes "after GO" through "late" and ends. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include "quorrel.h"

static int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

/* Decodes hex text in place up to a blank or the end; returns the byte count. */
static size_t from_hex(char* text, char** rest) {
  size_t n = 0;
  char* at = text;
  while (hex_digit(at[0]) >= 0 && hex_digit(at[1]) >= 0) {
    text[n++] = (char)(hex_digit(at[0]) * 16 + hex_digit(at[1]));
    at += 2;
  }
  if (rest) *rest = *at == ' ' ? at + 1 : at;
  text[n] = '\0';
  return n;
}

static int run_cases(const char* path, int output) {
  static char line[140000]; /* a 64 KB string in hex */
  FILE* cases = fopen(path, "rb");
  if (!cases) return 98;
  zov_set_logger_level(zov_get_logger(NULL), output, 100);
  while (fgets(line, sizeof line, cases)) {
    char* at = line + 2;
    if (line[0] == 'q') {
      int level = (int)strtol(at, &at, 10);
      char *name = at + 1, *message;
      from_hex(name, &message);
      from_hex(message, NULL);
      logger* target = zov_get_logger(name);
      zov_set_logger_level(target, output, 100);
      zov_write_log(target, level, "%s", message);
    } else if (line[0] == 'r') {
      from_hex(at, NULL);
      OutputDebugStringA(at);
    }
  }
  fclose(cases);
  return 0;
}

int main(int argc, char** argv) {
  if ((argc == 3 || argc == 4) && strcmp(argv[1], "lines") == 0) {
    int n = atoi(argv[2]), pause = argc == 4 ? atoi(argv[3]) : 0, i;
    printf("host pid %lu\n", GetCurrentProcessId());
    fflush(stdout);
    logger* flood = zov_get_logger("flood");
    zov_set_logger_level(flood, ZOV_OUTPUT_FILE, 0);
    for (i = 1; i <= n; ++i) {
      zov_write_log(flood, ZOV_INFO, "line %d", i);
      if (pause > 0) Sleep((DWORD)pause);
    }
    return 0;
  }
  if (argc == 3 && strcmp(argv[1], "cases") == 0) {
    printf("host pid %lu\n", GetCurrentProcessId());
    fflush(stdout);
    zov_set_logger_level(zov_get_logger(NULL), ZOV_OUTPUT_FILE, 0);
    return run_cases(argv[2], ZOV_OUTPUT_DEBUGGER);
  }
  if (argc == 5 && strcmp(argv[1], "file") == 0) {
    wchar_t dir[MAX_PATH];
    int waited;
    MultiByteToWideChar(CP_UTF8, 0, argv[2], -1, dir, MAX_PATH);
    zov_set_logger_level(zov_get_logger(NULL), ZOV_OUTPUT_DEBUGGER, 0);
    if (!zov_set_log_dir(dir)) return 97;
    if (run_cases(argv[3], ZOV_OUTPUT_FILE) != 0) return 98;
    for (waited = 0; GetFileAttributesA(argv[4]) == INVALID_FILE_ATTRIBUTES; waited += 50) {
      if (waited > 60000) return 96;
      Sleep(50);
    }
    zov_write_log(zov_get_logger("late"), ZOV_WARN, "after GO");
    return 0;
  }
  return 99;
}
