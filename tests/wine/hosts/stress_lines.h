/* stress_lines.h: what the stress host writes, shared with the test that
 * checks it (plain C, also compiled as C++). Writer thread w writes lines
 * 0, 1, 2, ... ; line s goes through the logger stress_logger_name(w, s) at
 * stress_level(w, s) with the message stress_message(w, s). The loggers below
 * "stress" keep the thresholds 5, 5, 5 throughout, so every line whose call
 * returns 1 must be on all three outputs. */
#ifndef STRESS_LINES_H
#define STRESS_LINES_H

#include <stdio.h>
#include <string.h>

enum {
  STRESS_WRITERS = 16,
  STRESS_LINES_PER_WRITER = 300,
  STRESS_CHANGERS = 4,
  STRESS_LINES_PER_LOGGER = 20, /* a writer moves to a new logger this often */
  STRESS_NAME_MAX = 64,
  STRESS_MESSAGE_MAX = 256
};

/* Every other logger of a writer is a deeper one, so that both the lookup of
 * a fresh leaf and the creation of several ancestors at once race. */
static void stress_logger_name(int writer, int line, char* name) {
  int group = line / STRESS_LINES_PER_LOGGER;
  snprintf(name, STRESS_NAME_MAX, "stress.w%02d.g%03d%s", writer, group,
           group % 2 == 0 ? "" : ".deep.er.still");
}

static int stress_level(int writer, int line) { return 1 + (writer + line) % 5; }

/* "wWW sSSSSS " and a payload of 0 to 199 letters that depends on both. */
static void stress_message(int writer, int line, char* message) {
  int length = (writer * 131 + line * 17) % 200;
  int used = snprintf(message, STRESS_MESSAGE_MAX, "w%02d s%05d ", writer, line);
  int i;
  for (i = 0; i < length; ++i) message[used + i] = (char)('a' + (writer + line + i) % 26);
  message[used + length] = '\0';
}

#endif /* STRESS_LINES_H */
