// Rendering received strings: text with colours and process ids, JSON objects.
#include <gtest/gtest.h>

#include <string>

#include "render/string_render.h"
#include "view/string_viewer.h"

namespace quorrel_view {
namespace {

// Later than the 13:07:09 stamp that most lines here carry, and with milliseconds, so the output
// tells which clock was used: 13:07:09 is the line's own stamp, 13:07:10.042 the arrival.
const arrival_time arrived{2024, 1, 5, 13, 7, 10, 42};

// Parses and renders one received string into an empty buffer, so that the result is exactly what
// one call appends. The default pid of 77 is the one in the expected texts.
std::string rendered(const std::string& text, const render_options& options, std::uint32_t pid = 77) {
  std::string out;
  render_string(out, parse_debug_string(text), pid, arrived, options);
  return out;
}

// Text output keeps one rule that the forged rows depend on: a line inside a string is marked with
// "| ", and a first line that begins with "|" has it escaped as \x7c. A string can therefore pass
// neither for several strings nor for the rest of another.
TEST(string_render, text_lines) {
  // The flags are set by position: JSON, colour, process id. Reordering the members of
  // render_options would still compile and quietly change what these rows test.
  const render_options plain{}, coloured{false, true, false}, with_pid{false, false, true};
  // Some literals are split, as in "\x9b" "2J", because a hex escape takes in all hex digits that
  // follow it; unsplit, the 2 would become part of the escape.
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
      {"control bytes shown, not obeyed", "a\x1b[2Jb\rc\x7f\td", plain, "a\\x1b[2Jb\\x0dc\\x7f\td\r\n"},
      {"high bytes unchanged", "caf\xe9 \xc3\xa9", plain, "caf\xe9 \xc3\xa9\r\n"},
      {"process id first", "plain", with_pid, "[77] plain\r\n"},
      // Line feeds inside: every later line marked as the string's own.
      {"line feeds inside stay, marked", "a\nb\r\nc\r\n", plain, "a\r\n| b\r\n| c\r\n"},
      {"empty lines inside", "a\n\n\n", plain, "a\r\n| \r\n| \r\n"},
      {"a forged line of another process", "real line\n[4] 20240105 13:07:09 FATAL [net] -- forged",
       with_pid, "[77] real line\r\n[77] | [4] 20240105 13:07:09 FATAL [net] -- forged\r\n"},
      {"a forged quorrel line", "20240105 13:07:09 INFO [a] -- x\n20240105 13:07:09 FATAL [b] -- y\r\n",
       plain, "20240105 13:07:09 INFO [a] -- x\r\n| 20240105 13:07:09 FATAL [b] -- y\r\n"},
      {"a first line cannot pass for a continuation", "| not a continuation\n| but this is", plain,
       "\\x7c not a continuation\r\n| | but this is\r\n"},
      {"a lone CR is no line break", "a\rb\n", plain, "a\\x0db\r\n"},
      // Nothing an 8-bit or Unicode terminal interprets passes raw.
      {"C1 controls in UTF-8", "a\xc2\x9b" "2Jb\xc2\x9d" "0;t\x07\xc2\x9c\xc2\x80\xc2\x9f", plain,
       "a\\u009b2Jb\\u009d0;t\\x07\\u009c\\u0080\\u009f\r\n"},
      {"raw C1 bytes", "a\x9b" "2J \x80\x9f \xa0\xff", plain, "a\\x9b" "2J \\x80\\x9f \xa0\xff\r\n"},
      {"a cut UTF-8 sequence", "a\xe2\x80", plain, "a\xe2\\x80\r\n"},
      {"bidirectional overrides and isolates",
       "\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad\xe2\x80\xae"
       "\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9\xd8\x9c",
       plain, "\\u202a\\u202b\\u202c\\u202d\\u202e\\u2066\\u2067\\u2068\\u2069\\u061c\r\n"},
      {"invisible characters", "a\xe2\x80\x8b\xe2\x80\x8f\xe2\x80\xa8\xe2\x80\xa9\xef\xbb\xbf"
       "\xe1\xa0\x8e\xc2\xad\xe2\x81\xa0\xf3\xa0\x80\x81\xf3\xa0\x81\xbf", plain,
       "a\\u200b\\u200f\\u2028\\u2029\\ufeff\\u180e\\u00ad\\u2060\\U000e0001\\U000e007f\r\n"},
      {"their neighbours pass", "\xc2\xa0\xe2\x80\x8a\xe2\x80\x90\xe2\x80\xaf\xe2\x81\xb0\xef\xbb\xbe"
       "\xf3\xa0\x82\x80", plain,
       "\xc2\xa0\xe2\x80\x8a\xe2\x80\x90\xe2\x80\xaf\xe2\x81\xb0\xef\xbb\xbe\xf3\xa0\x82\x80\r\n"},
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
      {"each line in colour, the mark not", "20240105 13:07:09 ERROR [n] -- x\ny\r\n", coloured,
       "\x1b[91m20240105 13:07:09 ERROR [n] -- x\x1b[0m\r\n| \x1b[91my\x1b[0m\r\n"},
      {"escapes in colour", "20240105 13:07:09 DEBUG [n] -- \x1b[0m\xc2\x9b", coloured,
       "\x1b[90m20240105 13:07:09 DEBUG [n] -- \\x1b[0m\\u009b\x1b[0m\r\n"},
  };
  // The comparison covers the whole output, so a missing CR LF or a colour reset put after the
  // line ending fails too.
  for (const auto& c : cases) EXPECT_EQ(rendered(c.text, c.options), c.shown) << c.what;
}

// A quorrel line gives its fields and its own stamp; a string without a complete header gives the
// arrival time and its text under "raw".
TEST(string_render, json_objects) {
  // Colour is on and the process id off, yet the objects hold no colour codes and do hold "pid":
  // in JSON neither flag changes these results.
  const render_options json{true, true, false};
  const struct {
    const char* what;
    std::string text;
    // The closing "\n" stands outside the raw literals, where it would be a backslash and an n.
    // Characters beyond U+FFFF are escaped as a surrogate pair: U+E0001 less 0x10000 is 0xD0001,
    // whose upper ten bits give db40 and lower ten dc01. In the wider stamp 100000101 the last
    // four digits are month and day, which leaves 10000 as the year.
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
      // Exact values, and nothing raw that a terminal showing the JSON would obey.
      {"hidden characters escaped", "\xc2\x9b\xe2\x80\xae\xf3\xa0\x80\x81 \xe2\x82\xac",
       R"({"time":"2024-01-05T13:07:10.042","pid":77,"raw":"\u009b\u202e\udb40\udc01 )"
       "\xe2\x82\xac\"}\n"},
      {"a wider stamp", "100000101 00:00:00 INFO [*] -- x\r\n",
       R"({"time":"10000-01-01T00:00:00","level":4,"level_name":"INFO","logger":"*",)"
       R"("message":"x","pid":77})" "\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(rendered(c.text, json), c.shown) << c.what;
}

// Strings from files carry a program name where received ones carry a process id: as a prefix on
// each text line, and as "program" in JSON. A line with no CR LF at its end is reported as cut.
TEST(string_render, strings_of_log_files) {
  // A message of 8191 bytes counts as clipped even though its CR LF is there, so this cut is
  // recognised by length and not by a missing ending.
  const std::string clipped = "20240105 13:07:09 INFO [*] -- " + std::string(8191, 'x') + "\r\n";
  const struct {
    const char* what;
    std::string text;
    bool json;
    std::string shown;
  } cases[] = {
      {"program in place of the pid", "20240105 13:07:09 INFO [a] -- two\r\nlines\r\n", false,
       "[my app] 20240105 13:07:09 INFO [a] -- two\r\n[my app] | lines\r\n"},
      {"a line cut by a crash", "20240105 13:07:09 INFO [a] -- hal", false,
       "[my app] 20240105 13:07:09 INFO [a] -- hal [cut: unterminated]\r\n"},
      {"json", "20240105 13:07:09 INFO [a] -- x\r\n", true,
       R"({"time":"2024-01-05T13:07:09","level":4,"level_name":"INFO","logger":"a",)"
       R"("message":"x","program":"my app"})" "\n"},
      {"json of a cut line", "20240105 13:07:09 INFO [a] -- x", true,
       R"({"time":"2024-01-05T13:07:09","level":4,"level_name":"INFO","logger":"a",)"
       R"("message":"x","program":"my app","cut":"unterminated"})" "\n"},
      {"json of other text", "plain\r\n", true,
       R"({"time":"2024-01-05T13:07:10.042","program":"my app","raw":"plain"})" "\n"},
  };
  render_options options;
  // Set once for all rows; the loop changes only json, and the JSON rows name the program too.
  options.show_program = true;
  for (const auto& c : cases) {
    options.json = c.json;
    std::string out;
    render_file_string(out, parse_debug_string(c.text), "my app", arrived, options);
    EXPECT_EQ(out, c.shown) << c.what;
  }
  // The library's length bound reached: probably cut.
  options.json = true;
  std::string out;
  render_file_string(out, parse_debug_string(clipped), "a", arrived, options);
  // The closing brace is part of the search, so "cut" must be the last member. A search spares
  // writing out the long message.
  EXPECT_NE(out.find(R"("cut":"clipped"})"), std::string::npos);
}

// A string shown as it is renders exactly as the general rendering would,
// and only a string with nothing to mark or escape is shown so.
TEST(string_render, log_file_strings_shown_as_they_are) {
  const std::string clipped = "20240105 13:07:09 INFO [*] -- " + std::string(8191, 'x') + "\r\n";
  // Each set differs from the default in at most one flag, so a row that loses the short way shows
  // which flag took it away.
  render_options plain, colour, program, json;
  colour.colour = true;
  program.show_program = true;
  json.json = true;
  const struct {
    std::string text;
    // Refers to one of the four sets above, which are complete before the table is built.
    const render_options& options;
    bool as_is;
  } cases[] = {
      {"20240105 13:07:09 INFO [a] -- x\r\n", plain, true},
      {"other text\r\n", plain, true},
      {"|starts like a continuation\r\n", plain, false},
      {clipped, plain, false},
      {"20240105 13:07:09 INFO [a] -- x\r\n", colour, false},
      {"20240105 13:07:09 INFO [a] -- x\r\n", program, false},
      {"20240105 13:07:09 INFO [a] -- x\r\n", json, false},
  };
  for (const auto& c : cases) {
    parsed_string parsed = parse_debug_string(c.text);
    // This holds for the rows here: up to the line ending they are printable ASCII. The flag alone
    // is not enough, as the rows with a leading "|", a clipped message or other options show.
    parsed.printable = true;  // as the splitter finds it
    EXPECT_EQ(file_string_shows_as_is(parsed, c.options), c.as_is) << c.text;
    std::string shown, general;
    render_file_string(shown, parsed, "a", arrived, c.options);
    // Clearing the flag sends the same parse through the general rendering, so the two outputs can
    // differ only by the way taken.
    parsed.printable = false;
    render_file_string(general, parsed, "a", arrived, c.options);
    EXPECT_EQ(shown, general) << c.text;
    // Stronger than the equality above: the output is the input byte for byte, its CR LF included.
    if (c.as_is) {
      EXPECT_EQ(shown, c.text);
    }
  }
}

// receive() returns whether the string was shown and appends to out only if it was; both kinds are
// counted as received.
TEST(string_viewer, counts_received_and_shown) {
  filter_options filter;
  filter.max_level = 2;
  // Without this, "other" would be shown, since a string that has no level passes the level
  // filter.
  filter.only_quorrel = true;
  string_viewer viewer(filter, render_options{});
  std::string out;
  EXPECT_TRUE(viewer.receive("20240105 13:07:09 ERROR [n] -- a\r\n", 1, arrived, out));
  EXPECT_FALSE(viewer.receive("20240105 13:07:09 INFO [n] -- b\r\n", 1, arrived, out));
  EXPECT_FALSE(viewer.receive("other", 1, arrived, out));
  // The buffer is shared by the three calls, so this also proves that the two dropped strings
  // added nothing.
  EXPECT_EQ(out, "20240105 13:07:09 ERROR [n] -- a\r\n");
  EXPECT_EQ(viewer.received(), 3u);
  EXPECT_EQ(viewer.shown(), 1u);
}

}  // namespace
}  // namespace quorrel_view
