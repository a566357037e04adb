/* quorrel.h: the public interface of quorrel.dll, a process-wide logging library.
 *
 * Conventions
 * - Every function is a plain cdecl C function exported by its undecorated name.
 *   No set-up call is needed: each function may be called as soon as the library
 *   is loaded, from any thread, until it begins to unload.
 * - A logger is obtained by its dotted name ("net.http.client") with zov_get_logger.
 *   The pointer stays valid, and is the same for the same name, until the library
 *   is unloaded. The library owns it: never free it. A null or empty name gives the
 *   root logger "*". A new logger starts with its parent's thresholds of that moment.
 * - Each logger has three thresholds, one per output (ZOV_OUTPUT_...). An output
 *   takes a message of level L when its threshold is at least L, compared as signed
 *   integers. The root logger starts with debugger 5, console 0, file 4.
 * - Results: zov_write_log and zov_set_log_dir return 1 or 0. There are no error
 *   codes, no last-error value, and no exception ever leaves the library. When
 *   memory runs out, zov_get_logger returns null and zov_set_log_dir 0; writing a
 *   line needs no memory. The library never ends the process.
 * - Every function leaves the calling thread's GetLastError() and errno as it found them.
 * - The library keeps no pointer to caller memory after a call returns: names and
 *   the directory are copied.
 * - Arguments outside the contract get a defined result: a null logger makes
 *   zov_write_log return 0, zov_set_logger_level do nothing and zov_get_logger_level
 *   store 0; a null format makes zov_write_log return 0; a null destination is
 *   ignored. None of them writes anything.
 * - Around loading and unloading: call nothing before the load has completed or
 *   once unloading has begun; before unloading, make sure no thread is inside a
 *   function of the library. Logger pointers die with the unload.
 */
#ifndef QUORREL_H
#define QUORREL_H

#ifdef __cplusplus
extern "C" {
#endif

/* Levels: the lower the number, the more severe. Every other value is a valid
 * level too; its lines carry the name "UNKNOWN". */
#define ZOV_FATAL 1
#define ZOV_ERROR 2
#define ZOV_WARN 3
#define ZOV_INFO 4
#define ZOV_DEBUG 5

/* Output selectors: which threshold of a logger a call addresses. */
#define ZOV_OUTPUT_DEBUGGER 0 /* the debugger output channel (OutputDebugString) */
#define ZOV_OUTPUT_CONSOLE 1  /* the process's standard output */
#define ZOV_OUTPUT_FILE 2     /* the log file */

#if defined(_WIN32)
#include <stddef.h> /* wchar_t in C */
#define ZOV_CALL __cdecl
typedef wchar_t zov_char16; /* UTF-16 code unit */
#else
#define ZOV_CALL
#if defined(__cplusplus)
typedef char16_t zov_char16;
#else
typedef unsigned short zov_char16;
#endif
#endif

/* The message is formatted by msvcrt: gcc for Windows checks its rules
 * (ms_printf); clang checks C99's, as it knows no others. */
#if defined(__GNUC__) && !defined(__clang__) && defined(_WIN32)
#define ZOV_PRINTF_CHECK(format_index, first_arg) \
  __attribute__((format(ms_printf, format_index, first_arg)))
#elif defined(__GNUC__) || defined(__clang__)
#define ZOV_PRINTF_CHECK(format_index, first_arg) \
  __attribute__((format(printf, format_index, first_arg)))
#else
#define ZOV_PRINTF_CHECK(format_index, first_arg)
#endif

#if defined(_MSC_VER)
#include <sal.h>
#define ZOV_PRINTF_STRING _Printf_format_string_
#else
#define ZOV_PRINTF_STRING
#endif

/* One named logger; opaque to the host. */
typedef struct logger logger;

/* The logger with this full dotted name, created with its missing ancestors on
 * the first request. Names are byte strings compared exactly (no case folding);
 * only '.' has a meaning. Null or "" gives the root logger. Returns null only
 * when memory runs out. */
logger* ZOV_CALL zov_get_logger(const char* name);

/* Sets the threshold of one output of the logger. Any selector other than the
 * three ZOV_OUTPUT_ values changes nothing. Every threshold value is accepted. */
void ZOV_CALL zov_set_logger_level(logger* target, int output, int threshold);

/* Stores the threshold of one output in *destination; any other selector stores
 * 0 (which is also a valid threshold). */
void ZOV_CALL zov_get_logger_level(logger* target, int output, int* destination);

/* Formats a printf-style message (always with '.' as the decimal point) and sends
 * one line "YYYYMMDD hh:mm:ss LEVEL [name] -- message\r\n" to every output whose
 * threshold admits the level. Returns 1 when a line was composed, 0 when nothing
 * was written. A message that no output admits costs three comparisons and
 * returns 0. Messages longer than 8191 bytes are cut.
 * - An empty message, or a format that the C run-time's formatter cannot carry
 *   out (an encoding error, such as a %lc or %ls character that the classic
 *   locale cannot represent; a width or precision too large to count) within
 *   the message's first 8191 bytes: 0, and nothing reaches any output. Beyond
 *   those bytes the format is not carried out: a conversion that starts there
 *   reads nothing and writes nothing (%n).
 * - A negative precision on an integer conversion (d i o u x X), given by '*'
 *   or by digits past INT_MAX, means no precision.
 * - A call made from inside another call on the same thread (an exception
 *   handler that logs: without a debugger, the debugger output raises an
 *   exception that vectored handlers see while a line is being sent): its line
 *   is written whole, before the line in progress, which stays whole too. A call
 *   nested inside that one returns 0 and writes nothing, so a handler that logs
 *   every exception cannot recurse for ever. */
int ZOV_CALL zov_write_log(logger* target, int level, ZOV_PRINTF_STRING const char* format, ...)
    ZOV_PRINTF_CHECK(3, 4);

/* Chooses the directory of the log file (default: "log" beside the executable).
 * One trailing backslash is dropped. Returns 1 when taken; 0 for a null or empty
 * directory, a lone backslash, or once the log file has been opened (or its
 * opening has failed). The directory is created, one level only, when the first
 * line reaches the file. */
int ZOV_CALL zov_set_log_dir(const zov_char16* directory);

#ifdef __cplusplus
}
#endif

#endif /* QUORREL_H */
