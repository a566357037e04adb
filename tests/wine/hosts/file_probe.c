/* file_probe.c: tries, as a second process, to read, write and delete a file
 * that another process holds open, and prints what each attempt gave:
 *   read=<error> bytes=<count read> write=<error> delete=<error>
 * where error 0 means the attempt succeeded. Both opens share reading and
 * writing, so that a refusal comes from the holder's sharing alone. */
#include <windows.h>

#include <stdio.h>

static DWORD open_error(const char* path, DWORD access, HANDLE* file) {
  *file = CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                      FILE_ATTRIBUTE_NORMAL, NULL);
  return *file == INVALID_HANDLE_VALUE ? GetLastError() : 0;
}

int main(int argc, char** argv) {
  static char bytes[65536];
  DWORD read_error, write_error, delete_error, total = 0, got;
  HANDLE file;
  if (argc != 2) {
    fprintf(stderr, "usage: file_probe.exe PATH\n");
    return 1;
  }

  read_error = open_error(argv[1], GENERIC_READ, &file);
  if (read_error == 0) {
    while (ReadFile(file, bytes, sizeof bytes, &got, NULL) && got > 0) total += got;
    CloseHandle(file);
  }
  write_error = open_error(argv[1], GENERIC_WRITE, &file);
  if (write_error == 0) CloseHandle(file);
  delete_error = DeleteFileA(argv[1]) ? 0 : GetLastError();

  printf("read=%lu bytes=%lu write=%lu delete=%lu\n", read_error, total, write_error,
         delete_error);
  return 0;
}
