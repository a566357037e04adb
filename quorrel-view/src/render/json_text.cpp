// JSON string escaping of bytes of unknown encoding.
#include "render/json_text.h"

#include <cstdint>

#include "line/unicode_text.h"

namespace quorrel_view {
namespace {

// Windows-1252 from 0x80 to 0x9F; the five undefined positions keep their
// byte value, as Windows' own conversion does.
constexpr std::uint16_t windows_1252_high[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void append_escape(std::string& out, std::uint16_t unit) {
  static const char hex[] = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += hex[(unit >> shift) & 0xF];
}

}  // namespace

void append_json_string(std::string& out, std::string_view bytes) {
  out += '"';
  for (std::size_t at = 0; at < bytes.size();) {
    unsigned char c = static_cast<unsigned char>(bytes[at]);
    if (c >= 0x80) {
      std::size_t length = utf8_sequence_length(bytes.substr(at));
      if (length != 0) {
        std::string_view sequence = bytes.substr(at, length);
        char32_t code_point = utf8_code_point(sequence);
        if (!is_hidden_character(code_point)) {
          out.append(sequence);
        } else if (code_point < 0x10000) {
          append_escape(out, static_cast<std::uint16_t>(code_point));
        } else {
          char32_t offset = code_point - 0x10000;
          append_escape(out, static_cast<std::uint16_t>(0xD800 + (offset >> 10)));
          append_escape(out, static_cast<std::uint16_t>(0xDC00 + (offset & 0x3FF)));
        }
        at += length;
      } else {
        append_escape(out, c < 0xA0 ? windows_1252_high[c - 0x80] : c);
        ++at;
      }
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          append_escape(out, c);
        } else {
          out += static_cast<char>(c);
        }
    }
    ++at;
  }
  out += '"';
}

}  // namespace quorrel_view
