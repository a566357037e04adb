// Bytes of unknown encoding to UTF-16 for a console: valid UTF-8 sequence by
// sequence, other bytes through the code page, so that no C1 control appears.
#include <gtest/gtest.h>

#include <string>

#include "line/unicode_text.h"

namespace quorrel_view {
namespace {

// Windows-1252's own table would do; this one marks each byte's place.
struct code_page {
  char16_t units[128];
  code_page() {
    for (int i = 0; i < 128; ++i) units[i] = static_cast<char16_t>(0xF000 + i);
  }
};

TEST(unicode_text, utf16_for_a_console_decodes_sequence_by_sequence) {
  const code_page page;
  const struct {
    const char* what;
    std::string bytes;
    std::u16string units;
  } cases[] = {
      {"ASCII", "plain \x1b", u"plain \x1b"},
      {"UTF-8", "caf\xc3\xa9 \xe2\x82\xac", u"caf\u00e9 \u20ac"},
      {"beyond U+FFFF", "\xf0\x9f\x98\x80", u"\U0001F600"},
      {"code page bytes", "caf\xe9", u"caf\uF069"},
      // A letter whose UTF-8 holds 0x9D stays that letter beside a code-page byte.
      {"mixed", "\xe9 \xd0\x9d", u"\uF069 \u041D"},
      {"a cut sequence", "\xe2\x82", u"\uF062\uF002"},
  };
  for (const auto& c : cases) {
    std::u16string out;
    append_utf16(out, c.bytes, page.units);
    EXPECT_EQ(out, c.units) << c.what;
  }
}

}  // namespace
}  // namespace quorrel_view
