// Writing arbitrary bytes as a JSON string.
#pragma once

#include <string>
#include <string_view>

namespace quorrel_view {

// Appends bytes to out as a JSON string literal, quotes included. Valid UTF-8
// passes unchanged; every other byte is read as Windows-1252 (the code page
// of most narrow strings that Windows programs send) and written as a \u
// escape, so the result is valid UTF-8 JSON whatever the input. Quotes,
// backslashes, control characters and DEL are escaped, and so are the hidden
// characters of unicode_text.h: the value stays exact, and the JSON is safe
// to show on a terminal.
void append_json_string(std::string& out, std::string_view bytes);

}  // namespace quorrel_view
