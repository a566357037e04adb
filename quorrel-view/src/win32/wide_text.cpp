// Conversions between the viewer's UTF-8 and Windows' UTF-16.
#include "wide_text.h"

#include <windows.h>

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

std::wstring wide_from_utf8(const std::string& text) {
  if (text.empty()) return {};
  int bytes = static_cast<int>(text.size());
  int units = MultiByteToWideChar(CP_UTF8, /*flags=*/0, text.data(), bytes, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(units > 0 ? units : 0), L'\0');
  if (units > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), bytes, out.data(), units);
  return out;
}

}  // namespace quorrel_view
