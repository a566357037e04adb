/* format_host.c: sends formats through zov_write_log and compares each line
 * with msvcrt's own text for the same format and arguments in this process
 * (format_oracle.h). "table": the cases of format_cases.h; "fuzz SEED
 * SECONDS": random formats and arguments from the seed for about that long.
 * Prints each case that differs as a row for the table; the exit code is the
 * number of them (at most 100). */
#include <windows.h>

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "format_oracle.h"
#include "host_support.h"
#include "quorrel.h"

/* ---- The library's line, read back from the log file ------------------------ */
static logger* target;
static HANDLE log_reader = INVALID_HANDLE_VALUE;
static char line_bytes[16384];

/* The message of the line that the last call appended, or -1 for none. */
static int read_message(const char** message) {
  DWORD got = 0;
  char* start;
  if (log_reader == INVALID_HANDLE_VALUE) {
    wchar_t dir[MAX_PATH], path[MAX_PATH];
    default_log_dir(dir);
    if (find_log_files(dir, path) != 1) return -1;
    log_reader = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                             OPEN_EXISTING, 0, NULL);
    check(log_reader != INVALID_HANDLE_VALUE, "open the log file");
  }
  check(ReadFile(log_reader, line_bytes, sizeof line_bytes, &got, NULL), "read the log file");
  if (got == 0) return -1;
  check(got >= 2 && line_bytes[got - 2] == '\r' && line_bytes[got - 1] == '\n', "one whole line");
  start = strstr(line_bytes, " -- ");
  check(start != NULL, "a line header");
  *message = start + 4;
  return (int)(line_bytes + got - 2 - *message);
}

/* ---- Comparing ------------------------------------------------------------- */
enum { COUNT_CELLS = 4, UNTOUCHED = 0x5a5a5a5a };
static int library_cells[COUNT_CELLS], oracle_cells[COUNT_CELLS];
static int failures;

static void print_escaped(const char* text, size_t length) {
  size_t i;
  for (i = 0; i < length; ++i) {
    unsigned char c = (unsigned char)text[i];
    if (c == '"' || c == '\\') printf("\\%c", c);
    else if (c >= 32 && c < 127) putchar(c);
    else printf("\\x%02x\"\"", c);
  }
}

static const struct slots* reported_slots;

static void report(const char* format, const char* arguments, const char* what) {
  int i;
  if (++failures > 100) return;
  printf("{\"");
  print_escaped(format, strlen(format) > 300 ? 300 : strlen(format));
  printf("\", \"%s\", NULL, NULL},  /* %s; slots", arguments, what);
  for (i = 0; i < reported_slots->count; ++i) printf(" %llx", (unsigned long long)(uintptr_t)reported_slots->value[i]);
  printf(" */\n");
  fflush(stdout);
}

/* The offsets at which the format's conversions end, for placing an error,
 * and at which its %n conversions start. */
static int count_starts[COUNT_CELLS], count_start_count;

static int conversion_ends(const char* format, size_t* ends, int most) {
  int count = 0;
  const char* p = format;
  count_start_count = 0;
  while ((p = strchr(p, '%')) != NULL && count < most) {
    const char* start = p++;
    if (*p == '%') { ++p; continue; }
    while (*p != '\0' && strchr("-+ 0#123456789.*hlLIwFN", *p) != NULL) ++p;
    if (*p == 'n' && count_start_count < COUNT_CELLS) count_starts[count_start_count++] = (int)(start - format);
    /* A character that msvcrt does not know ends nothing: it is printed, and
     * a '%' there starts the next conversion. */
    if (*p == '\0' || strchr("cCdiouxXeEfgGaAnpsS", *p) == NULL) continue;
    ++p;
    ends[count++] = (size_t)(p - format);
  }
  if (count < most) ends[count++] = strlen(format);
  return count;
}

/* Sends format with library's slots through the library and compares the line
 * with the oracle's message for oracle_format and oracle's slots. */
static void compare(const char* format, const struct slots* library, const char* oracle_format,
                    const struct slots* oracle, const size_t* ends, int end_count,
                    const char* arguments) {
  const char* message = NULL;
  struct expected_message want;
  int written, length, i;
  reported_slots = library;
  for (i = 0; i < COUNT_CELLS; ++i) library_cells[i] = oracle_cells[i] = UNTOUCHED;
  written = zov_write_log(target, ZOV_INFO, format, SLOT_LIST(library));
  length = read_message(&message);
  want = expect_message(oracle_format, oracle, ends, end_count);
  if (want.fails || want.length == 0) {
    if (written != 0 || length >= 0) report(format, arguments, "a line where none should be");
    return;
  }
  if (written != 1 || length < 0) {
    report(format, arguments, "no line");
    return;
  }
  if ((size_t)length != want.length || memcmp(message, want.text, want.length) != 0) {
    report(format, arguments, "another message");
    return;
  }
  /* A %n before the cut stores the length of msvcrt's text before it; one
   * after the cut stores nothing. */
  for (i = 0; i < count_start_count; ++i) {
    static char prefix[ORACLE_ROOM];
    int expected = UNTOUCHED, longer, prefix_length;
    size_t stop;
    memcpy(prefix, oracle_format, (size_t)count_starts[i]);
    prefix[count_starts[i]] = '\0';
    prefix_length = oracle_run(oracle_text, '\x7f', prefix, SLOT_LIST(oracle));
    stop = oracle_stop(prefix, oracle, prefix_length, &longer);
    if (!longer && stop < MESSAGE_CUT) expected = (int)stop;
    if (library_cells[i] != expected) report(format, arguments, "another %n count");
  }
}

/* ---- The table ---------------------------------------------------------------- */
/* Arguments in words: iN an int (imin, imin+K, imax), qN a 64-bit int, dX a
 * double, sTEXT a string ("s" alone is empty), lN a string of N bytes, wTEXT a
 * wide string ('~' is U+263A), z a null pointer, u an unreadable pointer, n a
 * count cell. */
static char long_strings[4][20000];
static wchar_t wide_strings[4][64];
static void* unreadable;

static void parse_arguments(const char* words, struct slots* s, int* cells) {
  int strings = 0, wides = 0, counts = 0;
  const char* p = words;
  memset(s, 0, sizeof *s);
  while (p != NULL && *p != '\0') {
    char word[64];
    size_t n = strcspn(p, " ");
    memcpy(word, p, n < sizeof word - 1 ? n : sizeof word - 1);
    word[n < sizeof word - 1 ? n : sizeof word - 1] = '\0';
    p += n;
    while (*p == ' ') ++p;
    switch (word[0]) {
      case 'i':
        if (strncmp(word + 1, "min", 3) == 0) push_slot(s, (intptr_t)(INT_MIN + atoi(word + 4)));
        else if (strcmp(word + 1, "max") == 0) push_slot(s, INT_MAX);
        else push_slot(s, (intptr_t)atoi(word + 1));
        break;
      case 'q': push_64(s, (uint64_t)_strtoi64(word + 1, NULL, 10)); break;
      case 'd': push_double(s, strtod(word + 1, NULL)); break;
      case 's': {
        char* text = long_strings[strings++ % 4];
        strcpy(text, word + 1);
        push_slot(s, (intptr_t)text);
        break;
      }
      case 'l': {
        char* text = long_strings[strings++ % 4];
        int i, length = atoi(word + 1);
        for (i = 0; i < length; ++i) text[i] = (char)('a' + i % 26);
        text[length] = '\0';
        push_slot(s, (intptr_t)text);
        break;
      }
      case 'w': {
        wchar_t* text = wide_strings[wides++ % 4];
        int i;
        for (i = 0; word[i + 1] != '\0' && i < 63; ++i)
          text[i] = word[i + 1] == '~' ? 0x263a : (wchar_t)(unsigned char)word[i + 1];
        text[i] = 0;
        push_slot(s, (intptr_t)text);
        break;
      }
      case 'z': push_slot(s, 0); break;
      case 'u': push_slot(s, (intptr_t)unreadable); break;
      case 'n': push_slot(s, (intptr_t)&cells[counts++ % COUNT_CELLS]); break;
      default: fail("an unknown argument word");
    }
  }
}

struct format_case {
  const char* format;
  const char* arguments;
  const char* oracle_format;    /* NULL: format */
  const char* oracle_arguments; /* NULL: arguments */
};

#include "format_cases.h"

static void run_table(void) {
  size_t i;
  for (i = 0; i < sizeof format_cases / sizeof format_cases[0]; ++i) {
    const struct format_case* c = &format_cases[i];
    const char* oracle_format = c->oracle_format != NULL ? c->oracle_format : c->format;
    struct slots library, oracle;
    size_t ends[64];
    int end_count = conversion_ends(oracle_format, ends, 64);
    parse_arguments(c->arguments, &library, library_cells);
    parse_arguments(c->oracle_arguments != NULL ? c->oracle_arguments : c->arguments, &oracle,
                    oracle_cells);
    compare(c->format, &library, oracle_format, &oracle, ends, end_count, c->arguments);
  }
}

/* ---- The fuzzer --------------------------------------------------------------- */
static uint32_t random_state;
static uint32_t next_random(void) {
  random_state ^= random_state << 13;
  random_state ^= random_state >> 17;
  random_state ^= random_state << 5;
  return random_state;
}
static uint32_t below(uint32_t n) { return next_random() % n; }

/* A size around the cut, small, or at the ends of the int range where msvcrt
 * meets them at no cost: it allocates a buffer as large for a number, which a
 * 64-bit process gets and then fills. */
static int random_size(int huge_positive, int huge_negative) {
  static const int sizes[] = {0, 1, 2, 5, 17, 8185, 8189, 8190, 8191, 8192, 8193, 8200, 9000, 20000};
  switch (below(10)) {
    case 0:
      if (huge_positive) return INT_MAX - (int)below(3);
      break;
    case 1:
      if (huge_negative) return INT_MIN + (int)below(24);
      break;
    case 2: return -(int)below(20000);
  }
  return sizes[below(sizeof sizes / sizeof sizes[0])];
}

static int counts; /* %n conversions so far in the case */
static char fuzz_format[40000], fuzz_oracle_format[40000], fuzz_words[4096];
static char fuzz_strings[8][9100];

static void append(char* text, const char* more) { strcat(text, more); }

/* Appends one conversion to both formats and its arguments to both lists. */
static void random_conversion(struct slots* library, struct slots* oracle) {
  static const char* const types[] = {"c", "C", "lc", "hc", "wc", "c", "d", "i", "u", "x", "X",
                                      "o", "I64d", "lld", "hd", "I64x", "Id", "s", "S", "ls",
                                      "hs", "p", "n", "e", "f", "g", "E", "G", "%"};
  const char* type = types[below(sizeof types / sizeof types[0])];
  char last = type[strlen(type) - 1];
  int integer = strchr("diuxXo", last) != NULL, cheap = strchr("cCsS", last) != NULL;
  char conversion[80] = "%", oracle_conversion[80] = "%", number[16];
  int width_star = 0, precision_star = 0, width = 0, precision = 0;
  if (strcmp(type, "%") == 0) {
    /* "%%", or a conversion that msvcrt does not know, which prints itself
     * from its unknown character on. */
    static const char* const odd[] = {"%%", "%5%%", "%-%%", "%.%%", "% %%", "%y", "%#7y"};
    const char* chosen = odd[below(sizeof odd / sizeof odd[0])];
    append(fuzz_format, chosen);
    append(fuzz_oracle_format, chosen);
    return;
  }
  if (below(3) == 0) append(conversion, "-");
  if (below(4) == 0) append(conversion, "0");
  if (below(5) == 0) append(conversion, below(2) ? "+" : " ");
  if (below(6) == 0) append(conversion, "#");
  strcpy(oracle_conversion, conversion);
  switch (below(3)) {
    case 1:
      width = random_size(cheap, cheap);
      if (width > 0) {
        sprintf(number, "%d", width);
        append(conversion, number);
        append(oracle_conversion, number);
      }
      break;
    case 2:
      width_star = 1;
      width = random_size(cheap, cheap);
      append(conversion, "*");
      append(oracle_conversion, "*");
      break;
  }
  if (strcmp(type, "n") != 0) switch (below(3)) {
      case 1: {
        unsigned digits = below(4) == 0 && (integer || cheap) ? 2147483648u + below(40)
                                                              : (unsigned)random_size(cheap, 0);
        sprintf(number, ".%u", digits);
        append(conversion, number);
        /* A negative precision on an integer conversion reads as none. */
        if (!(integer && digits >= 2147483648u)) append(oracle_conversion, number);
        break;
      }
      case 2:
        precision_star = 1;
        precision = random_size(cheap, integer || cheap);
        append(conversion, ".*");
        append(oracle_conversion, ".*");
        break;
    }
  append(conversion, type);
  append(oracle_conversion, type);
  append(fuzz_format, conversion);
  append(fuzz_oracle_format, oracle_conversion);
  if (width_star) {
    push_slot(library, width);
    push_slot(oracle, width);
  }
  if (precision_star) {
    push_slot(library, precision);
    push_slot(oracle, integer && precision < 0 ? -1 : precision);
  }
  /* The value. */
  if (strchr("cC", type[strlen(type) - 1]) != NULL) {
    static const int characters[] = {'X', 0, 0x7f, 0xe9, 0x263a, ' ', 'z'};
    int c = characters[below(sizeof characters / sizeof characters[0])];
    push_slot(library, c);
    push_slot(oracle, c);
    sprintf(number, "i%d ", c);
  } else if (integer) {
    uint64_t v = ((uint64_t)next_random() << 32) | next_random();
    if (below(3) == 0) v = below(2) ? 0 : (uint64_t)INT_MIN;
    if (strstr(type, "64") != NULL || strstr(type, "ll") != NULL) {
      push_64(library, v);
      push_64(oracle, v);
    } else {
      push_slot(library, (intptr_t)v);
      push_slot(oracle, (intptr_t)v);
    }
    strcpy(number, "v ");
  } else if (strchr("eEfgG", type[0]) != NULL) {
    static const double values[] = {0.0, -1.5, 3.25e300, 1e-300, 123456.789};
    double d = values[below(5)];
    push_double(library, d);
    push_double(oracle, d);
    strcpy(number, "d ");
  } else if (strcmp(type, "n") == 0) {
    push_slot(library, (intptr_t)&library_cells[counts % COUNT_CELLS]);
    push_slot(oracle, (intptr_t)&oracle_cells[counts++ % COUNT_CELLS]);
    strcpy(number, "n ");
  } else if (strcmp(type, "p") == 0) {
    push_slot(library, (intptr_t)fuzz_strings);
    push_slot(oracle, (intptr_t)fuzz_strings);
    strcpy(number, "p ");
  } else {
    /* A string: short, around the cut, or (wide) with a character that the
     * classic locale cannot represent. */
    static int next;
    int wide = strcmp(type, "S") == 0 || strcmp(type, "ls") == 0;
    char* text = fuzz_strings[next++ % 8];
    if (wide) {
      wchar_t* w = (wchar_t*)text;
      int i, length = below(2) ? (int)below(20) : 4090 + (int)below(10);
      for (i = 0; i < length; ++i) w[i] = (wchar_t)('a' + i % 26);
      if (below(2) && length > 0) w[below((uint32_t)length)] = 0x263a;
      w[length] = 0;
    } else {
      static const int lengths[] = {0, 1, 5, 8185, 8189, 8190, 8191, 8192, 9000};
      int i, length = lengths[below(sizeof lengths / sizeof lengths[0])];
      for (i = 0; i < length; ++i) text[i] = (char)('a' + i % 26);
      text[length] = '\0';
    }
    push_slot(library, below(20) == 0 ? 0 : (intptr_t)text);
    oracle->value[oracle->count++] = library->value[library->count - 1];
    strcpy(number, "s ");
  }
  append(fuzz_words, number);
}

static void random_literal(void) {
  static const int lengths[] = {0, 1, 3, 10, 8185, 8190, 8191, 8192};
  int i, length = below(4) ? (int)below(12) : lengths[below(sizeof lengths / sizeof lengths[0])];
  size_t at = strlen(fuzz_format), oracle_at = strlen(fuzz_oracle_format);
  for (i = 0; i < length; ++i) {
    char c = (char)(below(8) == 0 ? 0x80 + below(0x7f) : 'A' + below(26));
    fuzz_format[at++] = c;
    fuzz_oracle_format[oracle_at++] = c;
  }
  fuzz_format[at] = '\0';
  fuzz_oracle_format[oracle_at] = '\0';
}

static void run_fuzz(uint32_t seed, DWORD seconds) {
  DWORD start = GetTickCount();
  unsigned long cases = 0;
  random_state = seed != 0 ? seed : 1;
  while (GetTickCount() - start < seconds * 1000 && failures < 100) {
    struct slots library, oracle;
    size_t ends[64];
    int pieces = 1 + (int)below(5), end_count, i;
    memset(&library, 0, sizeof library);
    memset(&oracle, 0, sizeof oracle);
    fuzz_format[0] = fuzz_oracle_format[0] = fuzz_words[0] = '\0';
    counts = 0;
    for (i = 0; i < pieces; ++i) {
      if (below(3) == 0) random_literal();
      if (library.count < SLOT_COUNT - 4) random_conversion(&library, &oracle);
    }
    end_count = conversion_ends(fuzz_oracle_format, ends, 64);
    compare(fuzz_format, &library, fuzz_oracle_format, &oracle, ends, end_count, fuzz_words);
    ++cases;
  }
  fprintf(stderr, "fuzz: %lu cases, seed %u\n", cases, seed);
}

int main(int argc, char** argv) {
  oracle_locale = _create_locale(LC_ALL, "C");
  unreadable = VirtualAlloc(NULL, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_NOACCESS);
  check(oracle_locale != NULL && unreadable != NULL, "set-up");
  target = logger_with_levels(NULL, INT_MIN, INT_MIN, ZOV_DEBUG);
  if (argc >= 2 && strcmp(argv[1], "table") == 0) {
    run_table();
  } else if (argc >= 4 && strcmp(argv[1], "one") == 0) {
    /* one FORMAT ARGUMENTS: a single case, with what the library returned. */
    struct slots library, oracle;
    size_t ends[64];
    const char* message = NULL;
    int written, length;
    parse_arguments(argv[3], &library, library_cells);
    parse_arguments(argv[3], &oracle, oracle_cells);
    written = zov_write_log(target, ZOV_INFO, argv[2], SLOT_LIST(&library));
    length = read_message(&message);
    printf("library: %d, line of %d bytes\n", written, length);
    compare(argv[2], &library, argv[2], &oracle, ends, conversion_ends(argv[2], ends, 64), argv[3]);
  } else if (argc >= 4 && strcmp(argv[1], "fuzz") == 0) {
    run_fuzz((uint32_t)strtoul(argv[2], NULL, 10), (DWORD)strtoul(argv[3], NULL, 10));
  } else {
    fail("usage: format_host table | fuzz SEED SECONDS");
  }
  return failures > 100 ? 100 : failures;
}
