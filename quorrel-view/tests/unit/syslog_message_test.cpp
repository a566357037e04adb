// RFC 5424 messages from received strings: severity by level, the header
// fields, structured data with its escapes, the message bytes unchanged;
// the frames of both transports.
#include "forward/syslog_message.h"

#include <gtest/gtest.h>

#include <string>

namespace quorrel_view {
namespace {

// Host, application and process id, in the order in which the header writes them.
const syslog_origin origin{"build-7", "app.exe", 4242};
// The offset is in minutes, so 330 is written as +05:30. The time is already local: the offset is
// appended to it and does not shift it.
const syslog_clock arrived{{2024, 1, 5, 13, 7, 10, 42}, 330};

// Parses a string and builds its message. The defaults let a test name only what it varies: the
// text alone, or also facility, origin and clock.
std::string message_of(const std::string& text, int facility = user_facility,
                       const syslog_origin& from = origin, const syslog_clock& at = arrived) {
  return syslog_message(parse_debug_string(text), facility, from, at);
}

// The time in the header is the line's own stamp, without milliseconds, joined with the offset of
// the arrival clock.
TEST(syslog_message, each_level_its_severity_and_the_line_its_fields) {
  const std::string header = "1 2024-01-05T13:07:09+05:30 build-7 app.exe 4242 quorrel ";
  const struct {
    const char* level;
    // The severities are not in step with the level numbers: FATAL to WARN take 2 to 4, INFO and
    // DEBUG 6 and 7, and UNKNOWN the 5 between them.
    int pri;  // user facility: 8 + severity
  } cases[] = {{"FATAL", 10}, {"ERROR", 11}, {"WARN", 12},
               {"INFO", 14},  {"DEBUG", 15}, {"UNKNOWN", 13}};
  for (const auto& c : cases) {
    EXPECT_EQ(message_of(std::string("20240105 13:07:09 ") + c.level + " [net.http] -- hello\r\n"),
              "<" + std::to_string(c.pri) + ">" + header + "[quorrel@32473 level=\"" + c.level +
                  "\" logger=\"net.http\"] hello");
  }
}

TEST(syslog_message, bytes_survive_and_structured_data_is_escaped) {
  // Severity 5 gives 8 + 5 = 13. The two dashes stand for the absent message id and structured
  // data, and the blank after them stays even when the message is empty.
  const std::string at_arrival = "<13>1 2024-01-05T13:07:10.042+05:30 build-7 app.exe 4242 - - ";
  // For INFO lines: 8 + 6 = 14, with the line's own time.
  const std::string stamped = "<14>1 2024-01-05T13:07:09+05:30 build-7 app.exe 4242 quorrel ";
  const struct {
    const char* what;
    std::string text;
    // The logger name ends at the first "] -- ", so in [a"b\c]d[e] -- m] -- n the name is
    // a"b\c]d[e and the message m] -- n. In the name the quote, the backslash and the closing
    // bracket get a backslash, the opening bracket none. The message is not escaped; only one line
    // ending, or a byte order mark before bytes that are not UTF-8, is taken off.
    std::string message;
  } cases[] = {
      {"other strings at arrival, no fields", "plain narrow 1\n", at_arrival + "plain narrow 1"},
      {"only one line ending goes", "two\n\n", at_arrival + "two\n"},
      {"a lone CR ends too", "cr\r", at_arrival + "cr"},
      {"an empty string", "", at_arrival},
      {"control and high bytes unchanged", std::string("a\tb\x01\x1b[2J\x7f\xe9\xff\xc3\xa9\r\nz"),
       at_arrival + "a\tb\x01\x1b[2J\x7f\xe9\xff\xc3\xa9\r\nz"},
      {"something that looks like a header", "<13>1 - - - - - fake",
       at_arrival + "<13>1 - - - - - fake"},
      {"a cut quorrel line", "20240105 13:07:09 INFO [n] -- cu",
       stamped + "[quorrel@32473 level=\"INFO\" logger=\"n\"] cu"},
      {"quotes, backslashes and brackets in the name",
       "20240105 13:07:09 INFO [a\"b\\c]d[e] -- m] -- n\r\n",
       stamped + "[quorrel@32473 level=\"INFO\" logger=\"a\\\"b\\\\c\\]d[e\"] m] -- n"},
      {"blanks and bytes that are not UTF-8 in the name: U+FFFD",
       "20240105 13:07:09 INFO [caf\xe9 = \xc3\xa9\xc3] -- m\r\n",
       stamped + "[quorrel@32473 level=\"INFO\" logger=\"caf\xef\xbf\xbd = \xc3\xa9\xef\xbf\xbd\"] m"},
      {"a byte order mark before UTF-8 stays", "\xef\xbb\xbf\xc3\xa9t\xc3\xa9",
       at_arrival + "\xef\xbb\xbf\xc3\xa9t\xc3\xa9"},
      {"a byte order mark before other bytes goes", "20240105 13:07:09 INFO [n] -- \xef\xbb\xbf\xe9\r\n",
       stamped + "[quorrel@32473 level=\"INFO\" logger=\"n\"] \xe9"},
      {"February 29th of a leap year", "20240229 13:07:09 INFO [n] -- m\r\n",
       "<14>1 2024-02-29T13:07:09+05:30 build-7 app.exe 4242 quorrel [quorrel@32473 "
       "level=\"INFO\" logger=\"n\"] m"},
      {"an empty message and name", "20240105 13:07:09 INFO [] -- \r\n",
       stamped + "[quorrel@32473 level=\"INFO\" logger=\"\"] "},
      {"a stamp that is no calendar time: arrival time", "20241305 13:07:09 INFO [n] -- m\r\n",
       "<14>1 2024-01-05T13:07:10.042+05:30 build-7 app.exe 4242 quorrel [quorrel@32473 "
       "level=\"INFO\" logger=\"n\"] m"},
      {"a day that its month lacks: arrival time", "20240231 13:07:09 INFO [n] -- m\r\n",
       "<14>1 2024-01-05T13:07:10.042+05:30 build-7 app.exe 4242 quorrel [quorrel@32473 "
       "level=\"INFO\" logger=\"n\"] m"},
      {"February 29th of another year: arrival time", "21000229 13:07:09 INFO [n] -- m\r\n",
       "<14>1 2024-01-05T13:07:10.042+05:30 build-7 app.exe 4242 quorrel [quorrel@32473 "
       "level=\"INFO\" logger=\"n\"] m"},
      {"a leap second, which RFC 5424 forbids: arrival time", "20241231 23:59:60 INFO [n] -- m\r\n",
       "<14>1 2024-01-05T13:07:10.042+05:30 build-7 app.exe 4242 quorrel [quorrel@32473 "
       "level=\"INFO\" logger=\"n\"] m"},

  };
  for (const auto& c : cases) EXPECT_EQ(message_of(c.text), c.message) << c.what;

  // A stamp grown wider than 17 bytes (a five-digit year) is no RFC 5424 time.
  parsed_string wide = parse_debug_string("20240105 13:07:09 INFO [n] -- m\r\n");
  // Only the stamp is replaced. The message falls back to the arrival time but keeps the severity,
  // logger and text of the quorrel line.
  wide.stamp = "100000105 13:07:09";
  EXPECT_EQ(syslog_message(wide, user_facility, origin, arrived),
            "<14>1 2024-01-05T13:07:10.042+05:30 build-7 app.exe 4242 quorrel [quorrel@32473 "
            "level=\"INFO\" logger=\"n\"] m");

  // The longest message the render tests use, too, passes here whole and without any mark of a
  // cut.
  std::string long_message(8191, 'x');
  EXPECT_EQ(message_of("20240105 13:07:09 INFO [*] -- " + long_message + "\r\n"),
            stamped + "[quorrel@32473 level=\"INFO\" logger=\"*\"] " + long_message);
}

// The text "x" is no quorrel line, so the severity is 5 throughout and the number in front shows
// the facility: 16 * 8 + 5 = 133, 23 * 8 + 5 = 189, and 5 for kern.
TEST(syslog_message, header_fields_and_offsets) {
  const struct {
    const char* what;
    syslog_origin from;
    int offset;
    int facility;
    // What must come before the message. An empty name becomes "-". A blank or a byte outside
    // ASCII becomes "_", byte by byte, so the blank and the two bytes of one accented letter give
    // three.
    std::string start;
  } cases[] = {
      {"west of UTC", origin, -8 * 60, 16,
       "<133>1 2024-01-05T13:07:10.042-08:00 build-7 app.exe 4242 - - "},
      {"UTC itself", origin, 0, 23, "<189>1 2024-01-05T13:07:10.042Z build-7 app.exe 4242 - - "},
      {"kern", origin, 60, 0, "<5>1 2024-01-05T13:07:10.042+01:00 build-7 app.exe 4242 - - "},
      {"names unknown", {"", "", 7}, 345, 1, "<13>1 2024-01-05T13:07:10.042+05:45 - - 7 - - "},
      {"blanks and high bytes in names",
       {"my host", "my app \xc3\xa9.exe", 1},
       330,
       1,
       "<13>1 2024-01-05T13:07:10.042+05:30 my_host my_app___.exe 1 - - "},
      {"an application name cut to 48",
       {"h", std::string(60, 'a'), 1},
       330,
       1,
       "<13>1 2024-01-05T13:07:10.042+05:30 h " + std::string(48, 'a') + " 1 - - "},
  };
  for (const auto& c : cases) {
    syslog_clock at = arrived;
    // Only the offset changes: the rows keep 13:07:10.042 and differ in what follows it, Z for 0
    // and +05:45 for 345.
    at.utc_offset_minutes = c.offset;
    EXPECT_EQ(message_of("x", c.facility, c.from, at), c.start + "x") << c.what;
  }
}

// Names are matched in lower case only, and numbers run from 0 to 23 without leading zeros.
// Anything else gives -1, which cannot be mistaken for kern, facility 0.
TEST(syslog_message, facilities_by_name_or_number) {
  const struct {
    const char* text;
    int facility;
  } cases[] = {{"kern", 0},    {"user", 1},    {"daemon", 3}, {"authpriv", 10}, {"ftp", 11},
               {"local0", 16}, {"local7", 23}, {"0", 0},      {"23", 23},       {"24", -1},
               {"local8", -1}, {"USER", -1},   {"", -1},      {"-1", -1},       {"007", -1}};
  for (const auto& c : cases) EXPECT_EQ(parse_facility(c.text), c.facility) << c.text;
}

TEST(syslog_message, drop_notice_and_frames) {
  syslog_origin viewer{"build-7", "quorrel-view.exe", 99};
  // The viewer is the origin here, as the notice is its own message. 12 is the user facility with
  // severity 4, a warning. Both counts appear twice, as parameters for programs and in the
  // sentence for readers.
  EXPECT_EQ(drop_notice(1234, 5, user_facility, viewer, arrived),
            "<12>1 2024-01-05T13:07:10.042+05:30 build-7 quorrel-view.exe 99 dropped "
            "[quorrel@32473 dropped=\"1234\" unconfirmed=\"5\"] 1234 strings dropped on the way to "
            "this collector while it could not take them; 5 more sent just before a connection "
            "broke may be lost");

  std::string frames;
  // The count is of bytes, line feed included: "<13>1 a\nb" has 9. Since the length marks the end,
  // a message may hold line feeds and nothing separates it from the next frame.
  append_octet_counted(frames, "<13>1 a\nb");
  append_octet_counted(frames, "");
  EXPECT_EQ(frames, "9 <13>1 a\nb0 ");

  std::string huge(max_datagram + 10, 'x');
  // A datagram cannot be continued in another, so a longer message is cut to exactly the bound and
  // a shorter one is left alone.
  EXPECT_EQ(datagram_of(huge).size(), max_datagram);
  EXPECT_EQ(datagram_of("small"), "small");
}

}  // namespace
}  // namespace quorrel_view
