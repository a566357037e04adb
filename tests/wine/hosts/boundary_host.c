/* boundary_host.c: calls quorrel.dll's functions at the bare call boundary
 * (call_frame.h), in the scenario that argv[1] names.
 *
 *   no-values        zov_write_log(root, INFO, "no values")
 *   twenty-values    the same with twenty "%d" values after the format
 *   mixed-values     the same with ints, doubles, 64-bit integers, strings, a
 *                    character and a pointer after the format, most of them
 *                    beyond the register slots of x86-64
 *   fixed-arguments  the four other functions
 *   null-arguments   a null logger, format or destination: results 0, nothing
 *                    stored or written; then the line "after null arguments"
 *   broken-callees   call_checked itself: it finds each fault of functions that
 *                    break the convention on purpose, and none in one that keeps it
 *
 * In each of the first four the stack pointer and the registers that the
 * callee must keep are as they were after every call.
 */
#include <limits.h>
#include <stddef.h>

#include "broken_callees.h"
#include "call_frame.h"
#include "host_scenarios.h"
#include "quorrel.h"

#define FUNCTION(f) ((void (*)(void))(f))

/* Makes the call and checks the convention; returns the result register. */
static uintptr_t call(void (*function)(void), const struct call_frame* frame, const char* name) {
  uintptr_t result = 0;
  CHECK(call_checked(function, frame, name, &result));
  return result;
}

static void write_log_head(struct call_frame* frame, const char* format) {
  frame_pointer(frame, zov_get_logger(NULL));
  frame_int(frame, ZOV_INFO);
  frame_pointer(frame, format);
}

static int write_log(const struct call_frame* frame) {
  return (int)call(FUNCTION(zov_write_log), frame, "zov_write_log");
}

static void no_values(void) {
  struct call_frame frame = {{0}, 0};
  write_log_head(&frame, "no values");
  CHECK(write_log(&frame) == 1);
}

static void twenty_values(void) {
  static const int values[20] = {0,       1,         -1,   2,     -2,          INT_MAX, INT_MIN,
                                 65536,   -65536,    1000, 77777, -123456789,  42,      -42,
                                 8,       9,         10,   11,    2147483646, -2147483647};
  struct call_frame frame = {{0}, 0};
  size_t i;
  write_log_head(&frame, "%d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d");
  for (i = 0; i < 20; ++i) frame_int(&frame, values[i]);
  CHECK(write_log(&frame) == 1);
}

/* The pointer printed by mixed-values: all hexadecimal digits differ. */
#define MIXED_POINTER ((const void*)(uintptr_t)0x0123456789ABCDEFull)

static void mixed_values(void) {
  struct call_frame frame = {{0}, 0};
  /* The first value takes the last register slot on x86-64 (a double: it must
   * be found whether the callee reads rcx..r9 or xmm0..xmm3), the rest go on
   * the stack. */
  write_log_head(&frame, "%.2f %d %I64d %s %.17g %c %u %I64X %p %e %d %s %g");
  frame_double(&frame, 2.5);
  frame_int(&frame, -7);
  frame_long_long(&frame, -1234567890123456789ll);
  frame_pointer(&frame, "text");
  frame_double(&frame, 0.1);
  frame_int(&frame, 'Z');
  frame_int(&frame, (int)4000000000u);
  frame_long_long(&frame, (long long)0xFEDCBA9876543210ull);
  frame_pointer(&frame, MIXED_POINTER);
  frame_double(&frame, -1.0e-300);
  frame_int(&frame, INT_MIN);
  frame_pointer(&frame, "end");
  frame_double(&frame, 1.0e100);
  CHECK(write_log(&frame) == 1);
}

static void fixed_arguments(void) {
  struct call_frame name = {{0}, 0}, set = {{0}, 0}, get = {{0}, 0}, dir = {{0}, 0};
  int threshold = -1;
  logger* target;
  frame_pointer(&name, "boundary");
  target = (logger*)call(FUNCTION(zov_get_logger), &name, "zov_get_logger");
  CHECK(target == zov_get_logger("boundary"));

  frame_pointer(&set, target);
  frame_int(&set, ZOV_OUTPUT_FILE);
  frame_int(&set, 1);
  call(FUNCTION(zov_set_logger_level), &set, "zov_set_logger_level");
  frame_pointer(&get, target);
  frame_int(&get, ZOV_OUTPUT_FILE);
  frame_pointer(&get, &threshold);
  call(FUNCTION(zov_get_logger_level), &get, "zov_get_logger_level");
  CHECK(threshold == 1);

  frame_pointer(&dir, L"boundary-logs");
  CHECK((int)call(FUNCTION(zov_set_log_dir), &dir, "zov_set_log_dir") == 1);
}

static void null_arguments(void) {
  logger* root = zov_get_logger(NULL);
  int threshold = 77;
  /* The root logger's console open as well, so that a stray line would show on
   * both observed outputs; the file shut, so that none is made. */
  zov_set_logger_level(root, ZOV_OUTPUT_CONSOLE, ZOV_DEBUG);
  zov_set_logger_level(root, ZOV_OUTPUT_FILE, -1000);

  CHECK(zov_write_log(NULL, ZOV_FATAL, "null logger") == 0);
  CHECK(zov_write_log(NULL, ZOV_FATAL, NULL) == 0);
  CHECK(zov_write_log(root, ZOV_FATAL, NULL) == 0);
  CHECK(zov_write_log(root, -5, NULL) == 0);

  zov_set_logger_level(NULL, ZOV_OUTPUT_DEBUGGER, 1);
  zov_get_logger_level(NULL, ZOV_OUTPUT_DEBUGGER, &threshold);
  CHECK(threshold == 0);
  zov_get_logger_level(root, ZOV_OUTPUT_DEBUGGER, NULL);
  zov_get_logger_level(NULL, ZOV_OUTPUT_DEBUGGER, NULL);
  zov_get_logger_level(root, ZOV_OUTPUT_DEBUGGER, &threshold);
  CHECK(threshold == ZOV_DEBUG);

  CHECK(zov_write_log(root, ZOV_INFO, "after null arguments") == 1);
}

static void broken_callees_are_told_apart(void) {
  size_t i;
  for (i = 0; i < broken_callee_count; ++i) {
    struct call_frame frame = {{0}, 0};
    uintptr_t ignored;
    frame_int(&frame, 1);
    frame_int(&frame, 2);
    frame_int(&frame, 3);
    frame_double(&frame, 4.0);
    frame_int(&frame, 5);
    if (call_checked(broken_callees[i].function, &frame, broken_callees[i].name, &ignored) !=
        broken_callees[i].keeps_convention) {
      fprintf(stderr, "%s: the check did not see what it did\n", broken_callees[i].name);
      CHECK(0);
    }
  }
}

static const struct scenario scenarios[] = {
    {"no-values", no_values},
    {"twenty-values", twenty_values},
    {"mixed-values", mixed_values},
    {"fixed-arguments", fixed_arguments},
    {"null-arguments", null_arguments},
    {"broken-callees", broken_callees_are_told_apart},
};

int main(int argc, char** argv) { return RUN_SCENARIOS(scenarios); }
