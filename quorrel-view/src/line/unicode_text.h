// UTF-8 sequences in bytes of unknown encoding, and the characters that the
// viewer never lets reach a terminal unescaped.
#pragma once

#include <cstddef>
#include <string_view>

namespace quorrel_view {

// The length of the valid UTF-8 sequence at the start of bytes, or 0.
// Rejects overlong forms, surrogates and code points above U+10FFFF.
std::size_t utf8_sequence_length(std::string_view bytes);

// The code point of a sequence that utf8_sequence_length measured.
char32_t utf8_code_point(std::string_view sequence);

// The characters that steer a terminal or hide in the text without a trace:
// C0 controls and DEL (below U+0080: the callers handle those themselves), C1
// controls (U+0080-U+009F), the line and paragraph separators (U+2028,
// U+2029) and every format character (general category Cf): the soft hyphen,
// bidirectional marks, embeddings, overrides and isolates (U+061C, U+200E,
// U+200F, U+202A-U+202E, U+2066-U+2069), zero-width characters (U+200B-U+200D,
// U+2060, U+FEFF), U+180E, invisible operators, Arabic and other prepended
// marks, interlinear annotation (U+FFF9-U+FFFB) and tags (U+E0001,
// U+E0020-U+E007F).
bool is_hidden_character(char32_t code_point);

// Appends bytes to out as UTF-16: each valid UTF-8 sequence decoded, each
// other byte (0x80 and up) through high[byte - 0x80], the program's 8-bit code
// page. Decoding sequence by sequence, not the whole text in one code page or
// the other, keeps every hidden character escaped by the renderer escaped:
// valid UTF-8 read as Windows-1252 would turn the byte 0x9D of a letter into
// U+009D, a C1 control.
template <class Unit, class Text>
void append_utf16(Text& out, std::string_view bytes, const Unit (&high)[128]) {
  for (std::size_t at = 0; at < bytes.size();) {
    unsigned char c = static_cast<unsigned char>(bytes[at]);
    std::size_t length = c < 0x80 ? 1 : utf8_sequence_length(bytes.substr(at));
    if (length == 0) {
      out += high[c - 0x80];
      ++at;
      continue;
    }
    char32_t code_point = utf8_code_point(bytes.substr(at, length));
    if (code_point < 0x10000) {
      out += static_cast<Unit>(code_point);
    } else {
      out += static_cast<Unit>(0xD800 + ((code_point - 0x10000) >> 10));
      out += static_cast<Unit>(0xDC00 + ((code_point - 0x10000) & 0x3FF));
    }
    at += length;
  }
}

}  // namespace quorrel_view
