/* loader_host.c: loads quorrel.dll at run time with LoadLibraryW and looks up
 * each of its five functions with GetProcAddress, for a program that must run
 * whether or not the DLL is present. No import library and no link-time
 * dependency on quorrel. */
#include <stdio.h>
#include <windows.h>

#include "quorrel.h"

/* The five functions, typed as the header declares them. */
typedef logger*(ZOV_CALL* get_logger_fn)(const char*);
typedef void(ZOV_CALL* set_logger_level_fn)(logger*, int, int);
typedef void(ZOV_CALL* get_logger_level_fn)(logger*, int, int*);
typedef int(ZOV_CALL* write_log_fn)(logger*, int, const char*, ...);
typedef int(ZOV_CALL* set_log_dir_fn)(const zov_char16*);

int main(void) {
  HMODULE dll = LoadLibraryW(L"quorrel.dll");
  get_logger_fn get_logger;
  set_logger_level_fn set_logger_level;
  get_logger_level_fn get_logger_level;
  write_log_fn write_log;
  set_log_dir_fn set_log_dir;
  logger* app;
  int threshold = 0;

  if (!dll) {
    printf("loader_host: quorrel.dll not found (error %lu); running without logging\n",
           GetLastError());
    return 1;
  }
  /* GetProcAddress returns a generic FARPROC: cast through it to each type. */
  get_logger = (get_logger_fn)(void (*)(void))GetProcAddress(dll, "zov_get_logger");
  set_logger_level = (set_logger_level_fn)(void (*)(void))GetProcAddress(dll, "zov_set_logger_level");
  get_logger_level = (get_logger_level_fn)(void (*)(void))GetProcAddress(dll, "zov_get_logger_level");
  write_log = (write_log_fn)(void (*)(void))GetProcAddress(dll, "zov_write_log");
  set_log_dir = (set_log_dir_fn)(void (*)(void))GetProcAddress(dll, "zov_set_log_dir");
  if (!get_logger || !set_logger_level || !get_logger_level || !write_log || !set_log_dir) {
    printf("loader_host: quorrel.dll lacks a function; running without logging\n");
    FreeLibrary(dll);
    return 1;
  }
  printf("loader_host: all five functions found\n");

  app = get_logger("app.loader");
  set_logger_level(app, ZOV_OUTPUT_CONSOLE, ZOV_INFO);
  get_logger_level(app, ZOV_OUTPUT_CONSOLE, &threshold);
  write_log(app, ZOV_INFO, "loaded at run time, console threshold %d", threshold);

  /* Logger pointers die with the unload: use none of them after this. */
  FreeLibrary(dll);
  printf("loader_host: unloaded\n");
  return 0;
}
