/* exit_while_writing_host.c: the process ends while 16 threads write lines to
 * the file, and detach_writer.dll logs ten lines from its DllMain at process
 * detach. Once every writer has written some lines, the host notes in
 * ledger.txt how many of each writer's calls had returned 1, then ends as the
 * first argument says: "return" from main, "exit", or "ExitProcess".
 *
 * With a second argument, "address-waits", 4 more threads wake the words
 * around the library's lock through the system's WakeByAddressSingle (a wake
 * is never wrong: a waiter looks at its word again), so that the end stops
 * some of them inside the system's address waits, whose queues live in the
 * process. The host finds the lock as the word that holds the id of a thread
 * held inside a line (its debugger output raises an exception, and the host's
 * vectored handler holds it there), and 0 once the line has returned. */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "host_support.h"
#include "quorrel.h"

enum { writer_count = 16, waker_count = 4, lines_before_the_end = 20 };

static logger* file_logger;
static volatile LONG returned[writer_count];

static DWORD WINAPI write_lines(void* argument) {
  int writer = (int)(INT_PTR)argument;
  int n;
  for (n = 0;; ++n)
    if (zov_write_log(file_logger, ZOV_INFO, "writer %d line %d", writer, n) == 1)
      InterlockedIncrement(&returned[writer]);
}

/* ---- address-waits: the lock's word, and threads that wake around it ---- */

typedef VOID(WINAPI* wake_by_address_function)(PVOID address);
static wake_by_address_function wake_by_address_single;
static HANDLE inside, go_on;
static DWORD holder_id;

static LONG CALLBACK hold_the_line(EXCEPTION_POINTERS* exception) {
  (void)exception;
  if (GetCurrentThreadId() == holder_id) {
    SetEvent(inside);
    WaitForSingleObject(go_on, INFINITE);
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

static DWORD WINAPI write_held_line(void* held_logger) {
  return (DWORD)zov_write_log((logger*)held_logger, ZOV_INFO, "held line");
}

/* The nth aligned word of quorrel.dll's writable sections; NULL past their end. */
static DWORD* dll_word(size_t n) {
  BYTE* base = (BYTE*)GetModuleHandleA("quorrel.dll");
  IMAGE_NT_HEADERS* nt = (IMAGE_NT_HEADERS*)(base + ((IMAGE_DOS_HEADER*)base)->e_lfanew);
  IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
  WORD i;
  for (i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
    size_t words = section->Misc.VirtualSize / sizeof(DWORD);
    if ((section->Characteristics & IMAGE_SCN_MEM_WRITE) == 0) continue;
    if (n < words) return (DWORD*)(base + section->VirtualAddress) + n;
    n -= words;
  }
  return NULL;
}

/* The word of the lock's holder: the one that holds a held line's thread id,
 * and 0 after that line returned. */
static DWORD* find_holder_word(void) {
  static BYTE candidate[1 << 20];
  logger* held_logger = logger_with_levels("held", ZOV_INFO, 0, 0);  /* not in the file */
  void* handler = AddVectoredExceptionHandler(/*first=*/1, hold_the_line);
  HANDLE holder;
  DWORD* word;
  DWORD* found = NULL;
  size_t n;
  inside = CreateEventW(NULL, /*manual_reset=*/TRUE, /*initial=*/FALSE, NULL);
  go_on = CreateEventW(NULL, /*manual_reset=*/TRUE, /*initial=*/FALSE, NULL);
  check(handler != NULL && inside != NULL && go_on != NULL, "handler and events");
  holder = CreateThread(NULL, 0, write_held_line, held_logger, CREATE_SUSPENDED, &holder_id);
  check(holder != NULL, "CreateThread");
  ResumeThread(holder);
  check(WaitForSingleObject(inside, 10000) == WAIT_OBJECT_0, "held line not inside the lock");
  for (n = 0; (word = dll_word(n)) != NULL && n < sizeof candidate; ++n)
    candidate[n] = *word == holder_id;
  SetEvent(go_on);
  check(WaitForSingleObject(holder, 10000) == WAIT_OBJECT_0, "held line did not return");
  CloseHandle(holder);
  RemoveVectoredExceptionHandler(handler);
  for (n = 0; (word = dll_word(n)) != NULL && n < sizeof candidate; ++n)
    if (candidate[n] && *word == 0) {
      check(found == NULL, "two words held the holder's id");
      found = word;
    }
  check(found != NULL, "the lock's holder word not found");
  return found;
}

static DWORD* holder_word;

/* Wakes the words within 16 bytes of the holder's word, over and over: the
 * lock sleeps on a word beside it, so these wakes go through the same queue
 * of the system's address waits as the lock's own waits and wakes. */
static DWORD WINAPI wake_around_the_lock(void* unused) {
  int i;
  (void)unused;
  for (;;)
    for (i = -4; i <= 4; ++i) wake_by_address_single(holder_word + i);
}

static void start_wakers(void) {
  int i;
  wake_by_address_single = (wake_by_address_function)(void*)GetProcAddress(
      GetModuleHandleA("kernelbase.dll"), "WakeByAddressSingle");
  check(wake_by_address_single != NULL, "WakeByAddressSingle");
  holder_word = find_holder_word();
  for (i = 0; i < waker_count; ++i)
    check(CreateThread(NULL, 0, wake_around_the_lock, NULL, 0, NULL) != NULL, "CreateThread");
}

int main(int argc, char** argv) {
  FILE* ledger;
  int i;
  check(argc == 2 || (argc == 3 && strcmp(argv[2], "address-waits") == 0),
        "usage: exit_while_writing_host return|exit|ExitProcess [address-waits]");
  file_logger = logger_with_levels("writers", 0, 0, ZOV_INFO);
  logger_with_levels("after", 0, 0, ZOV_INFO);
  check(LoadLibraryA("detach_writer.dll") != NULL, "LoadLibrary detach_writer.dll");
  if (argc == 3) start_wakers();
  for (i = 0; i < writer_count; ++i)
    check(CreateThread(NULL, 0, write_lines, (void*)(INT_PTR)i, 0, NULL) != NULL, "CreateThread");
  for (i = 0; i < writer_count; ++i)
    while (returned[i] < lines_before_the_end) Sleep(1);

  ledger = fopen("ledger.txt", "w");
  check(ledger != NULL, "ledger.txt");
  for (i = 0; i < writer_count; ++i) fprintf(ledger, "%ld\n", returned[i]);
  fclose(ledger);
  if (strcmp(argv[1], "exit") == 0) exit(0);
  if (strcmp(argv[1], "ExitProcess") == 0) ExitProcess(0);
  return 0;
}
