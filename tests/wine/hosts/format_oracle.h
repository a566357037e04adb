/* format_oracle.h: what a message should be, from msvcrt's own _vsnprintf_l
 * with room enough, cut by the library's rule: a line carries the first 8191
 * bytes of the text; a conversion that starts at byte 8191 or later is not
 * carried out; a failure (an encoding error, a width msvcrt gives up on) counts
 * only before byte 8191. Arguments travel as pointer-sized slots, so that one
 * list of them goes to the library and to msvcrt alike. */
#ifndef FORMAT_ORACLE_H
#define FORMAT_ORACLE_H

#include <windows.h>

#include <errno.h>
#include <locale.h>
#include <stdarg.h>
#include <stdint.h>
#include <string.h>

_CRTIMP int __cdecl _vsnprintf_l(char* buffer, size_t count, const char* format, _locale_t locale,
                                 va_list args);

enum { MESSAGE_CUT = 8191, ORACLE_ROOM = 1 << 16, SLOT_COUNT = 16 };

/* The arguments of one call: a double or a 64-bit integer takes two slots in
 * 32 bits, one in 64 (where the caller copies a double into an integer
 * register for a variadic callee, so its bits read back as a double). */
struct slots {
  intptr_t value[SLOT_COUNT];
  int count;
};

static void push_slot(struct slots* s, intptr_t v) {
  if (s->count < SLOT_COUNT) s->value[s->count++] = v;
}
static void push_64(struct slots* s, uint64_t bits) {
  if (sizeof(intptr_t) == 8) {
    push_slot(s, (intptr_t)bits);
  } else {
    push_slot(s, (intptr_t)(uint32_t)bits);
    push_slot(s, (intptr_t)(uint32_t)(bits >> 32));
  }
}
static void push_double(struct slots* s, double d) {
  uint64_t bits;
  memcpy(&bits, &d, sizeof bits);
  push_64(s, bits);
}

#define SLOT_LIST(s)                                                                           \
  (s)->value[0], (s)->value[1], (s)->value[2], (s)->value[3], (s)->value[4], (s)->value[5],     \
      (s)->value[6], (s)->value[7], (s)->value[8], (s)->value[9], (s)->value[10], (s)->value[11], \
      (s)->value[12], (s)->value[13], (s)->value[14], (s)->value[15]

static _locale_t oracle_locale;
static char oracle_text[ORACLE_ROOM];
static char oracle_second[ORACLE_ROOM];

static int oracle_run(char* buffer, char mark, const char* format, ...) {
  va_list args;
  int length;
  memset(buffer, mark, ORACLE_ROOM);
  va_start(args, format);
  errno = 0;
  length = _vsnprintf_l(buffer, ORACLE_ROOM, format, oracle_locale, args);
  va_end(args);
  return length;
}

/* How far msvcrt wrote: one past the last byte that either of two runs with
 * different marks changed (the NUL it ends a text with, or the whole room). */
static size_t oracle_extent(const char* format, const struct slots* s) {
  size_t extent = ORACLE_ROOM;
  oracle_run(oracle_second, '\x01', format, SLOT_LIST(s));
  while (extent > 0 && oracle_text[extent - 1] == '\x7f' && oracle_second[extent - 1] == '\x01')
    --extent;
  return extent;
}

struct expected_message {
  int fails;        /* no line */
  size_t length;    /* bytes of the line's message, at most MESSAGE_CUT */
  const char* text; /* oracle_text */
};

/* Where the run stopped, as msvcrt left it in oracle_text: the text's length,
 * or the byte at which it failed or gave up. longer: beyond the room. */
static size_t oracle_stop(const char* format, const struct slots* s, int length, int* longer) {
  size_t extent = oracle_extent(format, s);
  *longer = extent == ORACLE_ROOM;
  if (length >= 0 && extent == (size_t)length + 1) return (size_t)length;
  return extent == 0 ? 0 : extent - 1;
}

/* The message for format and s. The format's conversions end at the offsets
 * in ends (count of them): an encoding error is placed by the first prefix of
 * the format that meets it. */
static struct expected_message expect_message(const char* format, const struct slots* s,
                                              const size_t* ends, int end_count) {
  struct expected_message m = {0, 0, oracle_text};
  int longer = 0, length = oracle_run(oracle_text, '\x7f', format, SLOT_LIST(s));
  size_t stop;
  if (errno == EILSEQ) {
    /* The first prefix that meets the error tells where it lies. */
    static char prefix[ORACLE_ROOM];
    int i;
    for (i = 0; i < end_count; ++i) {
      memcpy(prefix, format, ends[i]);
      prefix[ends[i]] = '\0';
      length = oracle_run(oracle_text, '\x7f', prefix, SLOT_LIST(s));
      if (errno == EILSEQ) break;
    }
    stop = oracle_stop(prefix, s, length, &longer);
    m.fails = stop < MESSAGE_CUT;
    m.length = MESSAGE_CUT;
    return m;
  }
  stop = oracle_stop(format, s, length, &longer);
  if (length >= 0 && !longer && stop == (size_t)length) {
    m.length = stop < MESSAGE_CUT ? stop : MESSAGE_CUT;
    return m;
  }
  /* Longer than the room, or given up at stop. */
  if (longer || stop >= MESSAGE_CUT) {
    m.length = MESSAGE_CUT;
  } else {
    m.fails = 1;
  }
  return m;
}

#endif /* FORMAT_ORACLE_H */
