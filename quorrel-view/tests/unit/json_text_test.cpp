// JSON strings from bytes of any kind: valid UTF-8 kept, everything else escaped.
#include <gtest/gtest.h>

#include <string>

#include "render/json_text.h"

namespace quorrel_view {
namespace {

using namespace std::string_literals;

TEST(json_text, escapes_any_bytes_into_valid_json) {
  const struct {
    std::string bytes;
    std::string json;
  } cases[] = {
      {"", R"("")"},
      {"plain text", R"("plain text")"},
      {"quote \" backslash \\ slash /", R"("quote \" backslash \\ slash /")"},
      {"\r\n\t\b\f", R"("\r\n\t\b\f")"},
      {"\x01\x1b[31m\x1f\x7f", R"("\u0001\u001b[31m\u001f\u007f")"},
      {"nul\0inside"s, R"("nul\u0000inside")"},
      // Valid UTF-8 of two, three and four bytes passes unchanged.
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\""},
      // Other bytes are read as Windows-1252.
      {"caf\xe9", R"("caf\u00e9")"},
      {"\x80 \x9f \xa0 \xff", R"("\u20ac \u0178 \u00a0 \u00ff")"},
      {"\x81\x8d\x8f\x90\x9d", R"("\u0081\u008d\u008f\u0090\u009d")"},
      // Broken UTF-8: cut sequences, stray continuation bytes, overlong
      // forms, surrogates and code points above U+10FFFF.
      {"\xc3", R"("\u00c3")"},
      {"\xe2\x82", R"("\u00e2\u201a")"},
      {"\xa9x", R"("\u00a9x")"},
      {"\xc0\xaf", R"("\u00c0\u00af")"},
      {"\xe0\x80\xaf", R"("\u00e0\u20ac\u00af")"},
      {"\xed\xa0\x80", R"("\u00ed\u00a0\u20ac")"},
      {"\xf4\x90\x80\x80", R"("\u00f4\u0090\u20ac\u20ac")"},
      {"\xc3\xa9\xe9\xc3\xa9", "\"\xc3\xa9\\u00e9\xc3\xa9\""},
  };
  for (const auto& c : cases) {
    std::string out = "prefix:";
    append_json_string(out, c.bytes);
    EXPECT_EQ(out, "prefix:" + c.json) << c.json;
  }
}

}  // namespace
}  // namespace quorrel_view
