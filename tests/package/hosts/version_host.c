/* version_host.c: reads the version resource of the file named by its argument
 * (quorrel.dll, quorrel-view.exe) the way Explorer's file properties do, and
 * prints one "key=value" line per field. */
#include <stdio.h>
#include <windows.h>

static const wchar_t* const string_fields[] = {
    L"FileVersion",    L"ProductVersion",   L"ProductName", L"FileDescription",
    L"LegalCopyright", L"OriginalFilename", L"InternalName",
};

int main(int argc, char** argv) {
  DWORD ignored = 0;
  /* With any argument count but one, size stays 0 and the run ends in the failure branch below. */
  DWORD size = argc == 2 ? GetFileVersionInfoSizeA(argv[1], &ignored) : 0;
  /* The pointers that VerQueryValueW hands back point into this buffer, so it must outlive the
     loop and they are never freed. */
  static BYTE data[16384];
  VS_FIXEDFILEINFO* fixed = NULL;
  struct { WORD language, code_page; }* translation = NULL;
  UINT length = 0;
  size_t i;

  if (size == 0 || size > sizeof data || !GetFileVersionInfoA(argv[1], 0, size, data)) {
    printf("no version resource (error %lu)\n", GetLastError());
    return 1;
  }
  /* A missing fixed block is skipped, not an error. Each DWORD packs two numbers: MS 0x00010002
     with LS 0x00030004 prints 1.2.3.4. */
  if (VerQueryValueW(data, L"\\", (void**)&fixed, &length) && length >= sizeof *fixed)
    printf("fixed=%lu.%lu.%lu.%lu type=%s\n", HIWORD(fixed->dwFileVersionMS),
           LOWORD(fixed->dwFileVersionMS), HIWORD(fixed->dwFileVersionLS),
           LOWORD(fixed->dwFileVersionLS),
           fixed->dwFileType == VFT_DLL ? "dll" : fixed->dwFileType == VFT_APP ? "app" : "other");
  if (!VerQueryValueW(data, L"\\VarFileInfo\\Translation", (void**)&translation, &length) ||
      length < sizeof *translation) {
    printf("no translation\n");
    return 1;
  }
  for (i = 0; i < sizeof string_fields / sizeof string_fields[0]; ++i) {
    wchar_t query[128];
    wchar_t* value = NULL;
    /* The string table is named by eight zero-padded hex digits from the first translation pair:
       language 0x0409 with code page 0x04B0 gives \StringFileInfo\040904b0\FileVersion. */
    swprintf(query, 128, L"\\StringFileInfo\\%04x%04x\\%ls", translation->language,
             translation->code_page, string_fields[i]);
    /* An absent or empty field prints no line and leaves the exit code 0. */
    if (VerQueryValueW(data, query, (void**)&value, &length) && length > 0)
      printf("%ls=%ls\n", string_fields[i], value);
  }
  return 0;
}
