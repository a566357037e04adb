/* held_line.h: holds one thread's line inside the library's lock. The line
 * goes to the debugger channel, whose output raises an exception when no
 * debugger runs, and the host's vectored handler, first in line, keeps that
 * thread there until the host lets it go, or for good. */
#pragma once

#include <windows.h>

#include "host_support.h"
#include "quorrel.h"

static HANDLE held_line_inside, held_line_go_on;
static DWORD held_line_thread_id;
static void* held_line_handler;

static LONG CALLBACK hold_the_line(EXCEPTION_POINTERS* exception) {
  (void)exception;
  if (GetCurrentThreadId() == held_line_thread_id) {
    SetEvent(held_line_inside);
    WaitForSingleObject(held_line_go_on, INFINITE);
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

static DWORD WINAPI write_held_line(void* held_logger) {
  return (DWORD)zov_write_log((logger*)held_logger, ZOV_INFO, "held line");
}

/* Starts a thread that writes a line to held_logger, whose outputs include the
 * debugger channel, and returns the thread once its line is inside the lock. */
static HANDLE hold_a_line(logger* held_logger) {
  HANDLE holder;
  if (held_line_handler == NULL) {
    held_line_inside = CreateEventW(NULL, /*manual_reset=*/TRUE, /*initial=*/FALSE, NULL);
    held_line_go_on = CreateEventW(NULL, /*manual_reset=*/TRUE, /*initial=*/FALSE, NULL);
    held_line_handler = AddVectoredExceptionHandler(/*first=*/1, hold_the_line);
    check(held_line_inside != NULL && held_line_go_on != NULL && held_line_handler != NULL,
          "handler and events");
  }
  ResetEvent(held_line_inside);
  ResetEvent(held_line_go_on);
  holder = CreateThread(NULL, 0, write_held_line, held_logger, CREATE_SUSPENDED,
                        &held_line_thread_id);
  check(holder != NULL, "CreateThread");
  ResumeThread(holder);
  check(WaitForSingleObject(held_line_inside, 10000) == WAIT_OBJECT_0,
        "held line not inside the lock");
  return holder;
}

/* Lets the held line go on; returns what its call returned, once it has. */
static DWORD release_held_line(HANDLE holder) {
  DWORD result = 0;
  SetEvent(held_line_go_on);
  check(WaitForSingleObject(holder, 10000) == WAIT_OBJECT_0, "held line did not return");
  check(GetExitCodeThread(holder, &result), "GetExitCodeThread");
  CloseHandle(holder);
  held_line_thread_id = 0;
  return result;
}
