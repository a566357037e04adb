// Command lines that the Microsoft C run-time splits back into the same arguments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_line.h"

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

}  // namespace
}  // namespace quorrel_view
