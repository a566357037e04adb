/* exit_while_writing_host.c: the process ends while 16 threads write lines to
 * the file, and detach_writer.dll logs ten lines from its DllMain at process
 * detach. Once every writer has written some lines, the host notes in
 * ledger.txt how many of each writer's calls had returned 1, then ends as the
 * first argument says: "return" from main, "exit", or "ExitProcess".
 *
 * With a second argument, "address-waits", 4 more threads wake words of the
 * host's own through the system's WakeByAddressSingle, words that share the
 * system's queue of waits with the library's lock, so that the end stops some
 * of them inside that queue, which lives in the process. The host finds the
 * lock as the word that holds the id of a thread held inside a line (its
 * debugger output raises an exception, and the host's vectored handler holds
 * it there), and 0 once the line has returned. */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "held_line.h"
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

/* ---- address-waits: the lock's word, and wakers that share its queue ---- */

typedef VOID(WINAPI* wake_by_address_function)(PVOID address);
static wake_by_address_function wake_by_address_single;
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
  static BYTE candidate[1 << 16]; /* one for each word of the sections */
  logger* held_logger = logger_with_levels("held", ZOV_INFO, 0, 0);  /* not in the file */
  HANDLE holder = hold_a_line(held_logger);
  DWORD holder_id = held_line_thread_id;
  DWORD* word;
  DWORD* found = NULL;
  size_t n;
  for (n = 0; (word = dll_word(n)) != NULL && n < sizeof candidate; ++n)
    candidate[n] = *word == holder_id;
  release_held_line(holder);
  for (n = 0; (word = dll_word(n)) != NULL && n < sizeof candidate; ++n)
    if (candidate[n] && *word == 0) {
      check(found == NULL, "two words held the holder's id");
      found = word;
    }
  check(found != NULL, "the lock's holder word not found");
  return found;
}

/* Words of the host's own that share the system's queues of waits with the
 * words within 16 bytes of the lock's holder word, the lock's own word among
 * them. Wine keeps 256 queues, one for each value of bits 4 to 11 of an
 * address; a word of the host's never is the lock's word, so its wakes take
 * no waiter of the lock's out of the queue. */
static volatile LONG host_words[2 * 4096 / sizeof(LONG)];
static volatile LONG* sharing_words[3];

static void find_sharing_words(const DWORD* holder_word) {
  UINT_PTR page = ((UINT_PTR)host_words + 4095) & ~(UINT_PTR)4095;
  int i;
  for (i = 0; i < 3; ++i) {
    UINT_PTR queue = (((UINT_PTR)holder_word + 16 * (i - 1)) >> 4) & 255;
    sharing_words[i] = (volatile LONG*)(page + queue * 16);
  }
}

/* Wakes the sharing words over and over: their queues' locks are taken and
 * left all the time, so the end stops some threads while they hold one. */
static DWORD WINAPI wake_sharing_words(void* unused) {
  int i;
  (void)unused;
  for (;;)
    for (i = 0; i < 3; ++i) wake_by_address_single((PVOID)sharing_words[i]);
}

static void start_wakers(void) {
  int i;
  wake_by_address_single = (wake_by_address_function)(void*)GetProcAddress(
      GetModuleHandleA("kernelbase.dll"), "WakeByAddressSingle");
  check(wake_by_address_single != NULL, "WakeByAddressSingle");
  find_sharing_words(find_holder_word());
  for (i = 0; i < waker_count; ++i)
    check(CreateThread(NULL, 0, wake_sharing_words, NULL, 0, NULL) != NULL, "CreateThread");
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
