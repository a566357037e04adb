// The state file on disk.
#include "sources/files/win32/state_file.h"

#include <windows.h>

#include "win32/owned_handle.h"
#include "win32/wide_text.h"

namespace quorrel_view {

bool read_state_file(const std::string& path, std::string& text, bool& missing) {
  text.clear();
  owned_handle file(CreateFileW(wide_from_utf8(path).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                /*security=*/nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                /*template=*/nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    return false;
  }
  missing = false;
  char buffer[64 * 1024];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file.get(), buffer, sizeof buffer, &got, /*overlapped=*/nullptr)) return false;
    if (got == 0) return true;
    text.append(buffer, got);
    if (text.size() > 64u * 1024 * 1024) return false;  // no state file is this large
  }
}

bool replace_state_file(const std::string& path, const std::string& text) {
  std::wstring target = wide_from_utf8(path);
  std::wstring next = target + L".new";
  {
    owned_handle file(CreateFileW(next.c_str(), GENERIC_WRITE, /*share=*/0, /*security=*/nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, /*template=*/nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    if (!WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written,
                   /*overlapped=*/nullptr) ||
        written != text.size() || !FlushFileBuffers(file.get()))
      return false;
  }
  return MoveFileExW(next.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

}  // namespace quorrel_view
