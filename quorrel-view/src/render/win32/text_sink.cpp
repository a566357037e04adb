// The viewer's output handle: standard output or a file, consoles with colours.
#include "render/win32/text_sink.h"

#include <windows.h>

#include "win32/wide_text.h"

namespace quorrel_view {

text_sink::~text_sink() {
  if (owned_) CloseHandle(handle_);
}

bool text_sink::open(const std::string& path, std::string& error) {
  if (path.empty()) {
    handle_ = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    console_ = handle_ != nullptr && GetConsoleMode(handle_, &mode);
    return true;
  }
  // Readers may follow the file while the viewer writes it.
  HANDLE file = CreateFileW(wide_from_utf8(path).c_str(), GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, /*security=*/nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, /*template=*/nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = "cannot create " + path + " (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  handle_ = file;
  owned_ = true;
  return true;
}

bool text_sink::enable_console_colours() {
  DWORD mode = 0;
  if (!console_ || !GetConsoleMode(handle_, &mode)) return false;
  // Colours are escape sequences; a console that cannot take them gets none.
  return SetConsoleMode(handle_, mode | ENABLE_PROCESSED_OUTPUT | 0x0004 /*VT processing*/) != 0;
}

bool text_sink::write(std::string_view text) {
  if (handle_ == nullptr || handle_ == INVALID_HANDLE_VALUE) return true;  // nowhere to write
  if (console_) {
    std::wstring wide = wide_from_bytes(std::string(text));
    DWORD written = 0;
    return wide.empty() || WriteConsoleW(handle_, wide.data(), static_cast<DWORD>(wide.size()),
                                         &written, /*reserved=*/nullptr) != 0;
  }
  const char* at = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    DWORD written = 0;
    DWORD chunk = left > 0x10000000 ? 0x10000000 : static_cast<DWORD>(left);
    if (!WriteFile(handle_, at, chunk, &written, /*overlapped=*/nullptr) || written == 0) return false;
    at += written;
    left -= written;
  }
  return true;
}

}  // namespace quorrel_view
