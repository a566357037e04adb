/* boundary_host.c: calls quorrel.dll's functions at the bare call boundary, in
 * the scenario that argv[1] names.
 *
 *   no-values        zov_write_log(root, INFO, "no values"), called in assembly:
 *                    %esp is the same after the caller's cleanup as before
 *   twenty-values    the same with twenty "%d" values after the format
 *   fixed-arguments  the same for the four other functions
 *   null-arguments   a null logger, format or destination: results 0, nothing
 *                    stored or written; then the line "after null arguments"
 */
#include <limits.h>
#include <stddef.h>

#include "host_scenarios.h"
#include "quorrel.h"

/* One cdecl call of function with count 32-bit arguments. */
struct stack_call {
  void (*function)(void);
  const unsigned* arguments;
  unsigned count;
  unsigned result;
  int esp_change; /* %esp after the caller's cleanup minus %esp before the pushes */
};

/* Made in assembly so that no stack adjustment of the compiler's can hide a
 * callee that removes its own arguments (or too few, or too many). */
static void call_cdecl(struct stack_call* call) {
  __asm__ volatile(
      "movl %%esp, %%ebx\n\t" /* callee-saved: %esp before the pushes */
      "movl %c[count](%%esi), %%ecx\n\t"
      "movl %c[arguments](%%esi), %%edx\n"
      "1:\n\t"
      "testl %%ecx, %%ecx\n\t"
      "jz 2f\n\t"
      "pushl -4(%%edx,%%ecx,4)\n\t" /* the last argument first */
      "decl %%ecx\n\t"
      "jmp 1b\n"
      "2:\n\t"
      "call *%c[function](%%esi)\n\t"
      "movl %%eax, %c[result](%%esi)\n\t"
      "movl %c[count](%%esi), %%ecx\n\t"
      "shll $2, %%ecx\n\t"
      "addl %%ecx, %%esp\n\t" /* the caller's cleanup */
      "movl %%esp, %%eax\n\t"
      "subl %%ebx, %%eax\n\t"
      "movl %%eax, %c[change](%%esi)\n\t"
      "movl %%ebx, %%esp" /* a usable stack whatever the callee did */
      :
      : "S"(call), [function] "i"(offsetof(struct stack_call, function)),
        [arguments] "i"(offsetof(struct stack_call, arguments)),
        [count] "i"(offsetof(struct stack_call, count)),
        [result] "i"(offsetof(struct stack_call, result)),
        [change] "i"(offsetof(struct stack_call, esp_change))
      : "eax", "ebx", "ecx", "edx", "memory", "cc");
}

#define COUNT(array) (sizeof array / sizeof array[0])
#define FUNCTION(f) ((void (*)(void))(f))

/* Calls function (the import's address) with the arguments; checks the stack
 * and returns the result. */
static unsigned call_checked(void (*function)(void), const unsigned* arguments, unsigned count,
                             const char* name) {
  struct stack_call call = {function, arguments, count, 0xDEADBEEFu, 0};
  call_cdecl(&call);
  if (call.esp_change != 0)
    fprintf(stderr, "%s with %u arguments moved %%esp by %d\n", name, count, call.esp_change);
  CHECK(call.esp_change == 0);
  return call.result;
}

static unsigned pointer(const void* p) { return (unsigned)(size_t)p; }

static void no_values(void) {
  const unsigned arguments[] = {pointer(zov_get_logger(NULL)), ZOV_INFO, pointer("no values")};
  CHECK(call_checked(FUNCTION(zov_write_log), arguments, COUNT(arguments), "zov_write_log") == 1);
}

static void twenty_values(void) {
  static const int values[20] = {0,       1,         -1,   2,     -2,          INT_MAX, INT_MIN,
                                 65536,   -65536,    1000, 77777, -123456789,  42,      -42,
                                 8,       9,         10,   11,    2147483646, -2147483647};
  static const char format[] = "%d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d";
  unsigned arguments[3 + 20];
  size_t i;
  arguments[0] = pointer(zov_get_logger(NULL));
  arguments[1] = ZOV_INFO;
  arguments[2] = pointer(format);
  for (i = 0; i < 20; ++i) arguments[3 + i] = (unsigned)values[i];
  CHECK(call_checked(FUNCTION(zov_write_log), arguments, COUNT(arguments), "zov_write_log") == 1);
}

static void fixed_arguments(void) {
  int threshold = -1;
  const unsigned name[] = {pointer("boundary")};
  unsigned target = call_checked(FUNCTION(zov_get_logger), name, 1, "zov_get_logger");
  const unsigned set[] = {target, ZOV_OUTPUT_FILE, 1};
  const unsigned get[] = {target, ZOV_OUTPUT_FILE, pointer(&threshold)};
  const unsigned dir[] = {pointer(L"boundary-logs")};
  CHECK(target == pointer(zov_get_logger("boundary")));
  call_checked(FUNCTION(zov_set_logger_level), set, 3, "zov_set_logger_level");
  call_checked(FUNCTION(zov_get_logger_level), get, 3, "zov_get_logger_level");
  CHECK(threshold == 1);
  CHECK(call_checked(FUNCTION(zov_set_log_dir), dir, 1, "zov_set_log_dir") == 1);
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

static const struct scenario scenarios[] = {
    {"no-values", no_values},
    {"twenty-values", twenty_values},
    {"fixed-arguments", fixed_arguments},
    {"null-arguments", null_arguments},
};

int main(int argc, char** argv) { return RUN_SCENARIOS(scenarios); }
