// UTF-8 <-> UTF-16 for the Windows parts of the viewer.
#pragma once

#include <string>

namespace quorrel_view {

std::string utf8_from_wide(const wchar_t* text, std::size_t length);
std::wstring wide_from_utf8(const std::string& text);
// Bytes of unknown encoding: each valid UTF-8 sequence as UTF-8, every other
// byte in the ANSI code page (in which programs send their narrow strings).
std::wstring wide_from_bytes(const std::string& text);

}  // namespace quorrel_view
