// Conversions between the viewer's UTF-8 and Windows' UTF-16.
#include "win32/wide_text.h"

#include <windows.h>

#include "line/unicode_text.h"

namespace quorrel_view {

std::string utf8_from_wide(const wchar_t* text, std::size_t length) {
  if (length == 0) return {};
  int units = static_cast<int>(length);
  int bytes = WideCharToMultiByte(CP_UTF8, /*flags=*/0, text, units, nullptr, 0,
                                  /*default_char=*/nullptr, /*used_default=*/nullptr);
  std::string out(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
  if (bytes > 0)
    WideCharToMultiByte(CP_UTF8, 0, text, units, out.data(), bytes, nullptr, nullptr);
  return out;
}

namespace {

// Empty when text is not valid in code_page under flags.
std::wstring wide_in(UINT code_page, DWORD flags, const std::string& text) {
  if (text.empty()) return {};
  int bytes = static_cast<int>(text.size());
  int units = MultiByteToWideChar(code_page, flags, text.data(), bytes, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(units > 0 ? units : 0), L'\0');
  if (units > 0) MultiByteToWideChar(code_page, flags, text.data(), bytes, out.data(), units);
  return out;
}

}  // namespace

std::wstring wide_from_utf8(const std::string& text) { return wide_in(CP_UTF8, 0, text); }

std::wstring wide_from_bytes(const std::string& text) {
  std::wstring wide = wide_in(CP_UTF8, MB_ERR_INVALID_CHARS, text);
  if (!wide.empty() || text.empty()) return wide;
  // Not all valid UTF-8: the bytes outside it in the ANSI code page, one by one.
  static const auto high = [] {
    struct table {
      wchar_t units[128];
    } made{};
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
      char narrow = static_cast<char>(byte);
      if (MultiByteToWideChar(CP_ACP, 0, &narrow, 1, &made.units[byte - 0x80], 1) != 1)
        made.units[byte - 0x80] = L'?';
    }
    return made;
  }();
  append_utf16(wide, text, high.units);
  return wide;
}

}  // namespace quorrel_view
