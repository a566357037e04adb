// Rendering received strings: text with colours and process ids, JSON objects.
#include <gtest/gtest.h>

#include <string>

#include "string_render.h"
#include "string_viewer.h"

namespace quorrel_view {
namespace {

const arrival_time arrived{2024, 1, 5, 13, 7, 10, 42};

std::string rendered(const std::string& text, const render_options& options, std::uint32_t pid = 77) {
  std::string out;
  render_string(out, parse_debug_string(text), pid, arrived, options);
  return out;
}

TEST(string_render, text_lines) {
  const render_options plain{}, coloured{false, true, false}, with_pid{false, false, true};
  const struct {
    const char* what;
    std::string text;
    render_options options;
    std::string shown;
  } cases[] = {
      {"a line as sent", "20240105 13:07:09 INFO [n] -- hi\r\n", plain,
       "20240105 13:07:09 INFO [n] -- hi\r\n"},
      {"a cut line gets its ending", "20240105 13:07:09 INFO [n] -- h", plain,
       "20240105 13:07:09 INFO [n] -- h\r\n"},
      {"other strings as sent", "plain\n", plain, "plain\r\n"},
      {"line feeds inside stay", "a\nb\r\nc\r\n", plain, "a\r\nb\r\nc\r\n"},
      {"control bytes shown, not obeyed", "a\x1b[2Jb\rc\x7f\td", plain, "a\\x1b[2Jb\\x0dc\\x7f\td\r\n"},
      {"high bytes unchanged", "caf\xe9 \xc3\xa9", plain, "caf\xe9 \xc3\xa9\r\n"},
      {"process id first", "plain", with_pid, "[77] plain\r\n"},
      {"fatal in colour", "20240105 13:07:09 FATAL [n] -- x\r\n", coloured,
       "\x1b[1;97;41m20240105 13:07:09 FATAL [n] -- x\x1b[0m\r\n"},
      {"error in colour", "20240105 13:07:09 ERROR [n] -- x\r\n", coloured,
       "\x1b[91m20240105 13:07:09 ERROR [n] -- x\x1b[0m\r\n"},
      {"warn in colour", "20240105 13:07:09 WARN [n] -- x\r\n", coloured,
       "\x1b[93m20240105 13:07:09 WARN [n] -- x\x1b[0m\r\n"},
      {"info in the terminal's colour", "20240105 13:07:09 INFO [n] -- x\r\n", coloured,
       "20240105 13:07:09 INFO [n] -- x\r\n"},
      {"debug in colour", "20240105 13:07:09 DEBUG [n] -- x\r\n", coloured,
       "\x1b[90m20240105 13:07:09 DEBUG [n] -- x\x1b[0m\r\n"},
      {"unknown in colour", "20240105 13:07:09 UNKNOWN [n] -- x\r\n", coloured,
       "\x1b[36m20240105 13:07:09 UNKNOWN [n] -- x\x1b[0m\r\n"},
      {"other strings uncoloured", "plain", coloured, "plain\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(rendered(c.text, c.options), c.shown) << c.what;
}

TEST(string_render, json_objects) {
  const render_options json{true, true, false};
  const struct {
    const char* what;
    std::string text;
    std::string shown;
  } cases[] = {
      {"a quorrel line", "20240105 13:07:09 WARN [net.http] -- slow \"GET\"\r\n",
       R"({"time":"2024-01-05T13:07:09","level":3,"level_name":"WARN","logger":"net.http",)"
       R"("message":"slow \"GET\"","pid":77})" "\n"},
      {"an UNKNOWN level has no number", "20240105 13:07:09 UNKNOWN [*] -- x\r\n",
       R"({"time":"2024-01-05T13:07:09","level":null,"level_name":"UNKNOWN","logger":"*",)"
       R"("message":"x","pid":77})" "\n"},
      {"a name with a separator", "20240105 13:07:09 INFO [a] -- b] -- c\r\n",
       R"({"time":"2024-01-05T13:07:09","level":4,"level_name":"INFO","logger":"a",)"
       R"("message":"b] -- c","pid":77})" "\n"},
      {"another string, arrival time", "quorrel : Can't create new file!\n",
       R"({"time":"2024-01-05T13:07:10.042","pid":77,"raw":"quorrel : Can't create new file!"})" "\n"},
      {"a cut header is raw", "20240105 13:07:09 INFO [ne\xe9",
       R"({"time":"2024-01-05T13:07:10.042","pid":77,"raw":"20240105 13:07:09 INFO [ne\u00e9"})" "\n"},
      {"control bytes", "a\x01\n\x1b",
       R"({"time":"2024-01-05T13:07:10.042","pid":77,"raw":"a\u0001\n\u001b"})" "\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(rendered(c.text, json), c.shown) << c.what;
}

TEST(string_viewer, counts_received_and_shown) {
  filter_options filter;
  filter.max_level = 2;
  filter.only_quorrel = true;
  string_viewer viewer(filter, render_options{});
  std::string out;
  EXPECT_TRUE(viewer.receive("20240105 13:07:09 ERROR [n] -- a\r\n", 1, arrived, out));
  EXPECT_FALSE(viewer.receive("20240105 13:07:09 INFO [n] -- b\r\n", 1, arrived, out));
  EXPECT_FALSE(viewer.receive("other", 1, arrived, out));
  EXPECT_EQ(out, "20240105 13:07:09 ERROR [n] -- a\r\n");
  EXPECT_EQ(viewer.received(), 3u);
  EXPECT_EQ(viewer.shown(), 1u);
}

}  // namespace
}  // namespace quorrel_view
