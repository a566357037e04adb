// Command lines that the Microsoft C run-time splits back into the same arguments,
// narrow and UTF-16.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sources/channel/command_line.h"

namespace quorrel_view {
namespace {

TEST(command_line, quotes_what_the_runtime_would_split) {
  const struct {
    std::vector<std::string> arguments;
    std::string line;
  } cases[] = {
      {{"host.exe"}, R"(host.exe)"},
      {{"host.exe", "a", "b"}, R"(host.exe a b)"},
      {{"C:\\Program Files\\host.exe", "x"}, R"("C:\Program Files\host.exe" x)"},
      {{"h", ""}, R"(h "")"},
      {{"h", "two words", "tab\there"}, "h \"two words\" \"tab\there\""},
      {{"h", "say \"hi\""}, R"(h "say \"hi\"")"},
      {{"h", "C:\\dir\\"}, R"(h C:\dir\)"},
      {{"h", "C:\\my dir\\"}, R"(h "C:\my dir\\")"},
      {{"h", "a\\\"b"}, R"(h "a\\\"b")"},
      {{"h", "a\\\\b"}, R"(h a\\b)"},
      {{"h", "\xc3\xa9t\xc3\xa9"}, "h \xc3\xa9t\xc3\xa9"},
  };
  for (const auto& c : cases) EXPECT_EQ(join_command_line(c.arguments), c.line) << c.line;
}

// The child's command line is built from the viewer's UTF-16 arguments: every
// unit passes as it is, unpaired surrogates included.
TEST(command_line, utf16_units_pass_unchanged) {
  const struct {
    std::vector<std::u16string> arguments;
    std::u16string line;
  } cases[] = {
      {{u"h", std::u16string(1, u'\xD800')}, u"h " + std::u16string(1, u'\xD800')},
      {{u"h", u"a" + std::u16string(1, u'\xDC00') + u"b c"},
       u"h \"a" + std::u16string(1, u'\xDC00') + u"b c\""},
      {{u"h", u"\xD83D\xDE00", u"\x00e9t\x00e9", u"\xFFFF"}, u"h \xD83D\xDE00 \x00e9t\x00e9 \xFFFF"},
      {{u"h", u"q\"\\"}, u"h \"q\\\"\\\\\""},
  };
  for (const auto& c : cases) EXPECT_EQ(join_command_line(c.arguments), c.line);
}

}  // namespace
}  // namespace quorrel_view
