/* header_convention.c: what the public header promises about the call
 * boundary on every architecture it is built for. Compiled with warnings as
 * errors; nothing runs.
 *
 * The five functions match pointer types that name no calling convention:
 * cdecl is the default on x86, and x86-64 compilers accept ZOV_CALL (__cdecl)
 * and ignore it, as their one convention takes its place. Only pointers change
 * size between architectures; levels, selectors, thresholds and results stay
 * signed 32-bit. */
#include <limits.h>

#include "quorrel.h"

typedef logger* (*get_logger_function)(const char* name);
typedef void (*set_logger_level_function)(logger* target, int output, int threshold);
typedef void (*get_logger_level_function)(logger* target, int output, int* destination);
typedef int (*write_log_function)(logger* target, int level, const char* format, ...);
typedef int (*set_log_dir_function)(const zov_char16* directory);

extern const get_logger_function get_logger_plain;
extern const set_logger_level_function set_logger_level_plain;
extern const get_logger_level_function get_logger_level_plain;
extern const write_log_function write_log_plain;
extern const set_log_dir_function set_log_dir_plain;

const get_logger_function get_logger_plain = zov_get_logger;
const set_logger_level_function set_logger_level_plain = zov_set_logger_level;
const get_logger_level_function get_logger_level_plain = zov_get_logger_level;
const write_log_function write_log_plain = zov_write_log;
const set_log_dir_function set_log_dir_plain = zov_set_log_dir;

_Static_assert(sizeof(int) == 4 && INT_MIN < 0, "levels, selectors and results are signed 32-bit");
_Static_assert(sizeof(zov_char16) == 2, "directories are UTF-16");
_Static_assert(sizeof(logger*) == sizeof(void*), "a logger is held by pointer");
