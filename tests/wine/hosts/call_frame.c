/* call_frame.c: laying out arguments in whole stack slots; see call_frame.h. */
#include "call_frame.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Filler of a slot's unused bytes: a callee must not read them. */
#define SLOT_JUNK 0xA5

static void append(struct call_frame* frame, const void* value, size_t size) {
  size_t slot = sizeof(void*);
  size_t taken = (size + slot - 1) / slot * slot;
  if (frame->used + taken > sizeof frame->image) {
    fprintf(stderr, "call frame: more than %d slots\n", CALL_FRAME_SLOTS);
    exit(3);
  }
  memset(frame->image + frame->used, SLOT_JUNK, taken);
  memcpy(frame->image + frame->used, value, size);
  frame->used += taken;
}

void frame_int(struct call_frame* frame, int value) { append(frame, &value, sizeof value); }

void frame_long_long(struct call_frame* frame, long long value) {
  append(frame, &value, sizeof value);
}

void frame_double(struct call_frame* frame, double value) { append(frame, &value, sizeof value); }

void frame_pointer(struct call_frame* frame, const void* value) {
  append(frame, &value, sizeof value);
}
