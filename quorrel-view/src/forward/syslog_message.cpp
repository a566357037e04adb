// Building RFC 5424 messages from received strings.
#include "forward/syslog_message.h"

#include <cstdio>
#include <cstdlib>

#include "line/decimal_text.h"
#include "line/unicode_text.h"

namespace quorrel_view {
namespace {

constexpr const char* sd_id = "quorrel@32473";

// A header field: printable ASCII (33..126), at most `limit` bytes, "-" when empty.
void append_header_field(std::string& out, std::string_view text, std::size_t limit) {
  if (text.empty()) {
    out += '-';
    return;
  }
  if (text.size() > limit) text = text.substr(0, limit);
  for (char c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    out += u >= 33 && u <= 126 ? c : '_';
  }
}

// A structured-data value is UTF-8: a byte that is not part of a valid
// sequence becomes U+FFFD.
void append_param_value(std::string& out, std::string_view value) {
  out += '"';
  for (std::size_t at = 0; at < value.size();) {
    char c = value[at];
    if (static_cast<unsigned char>(c) >= 0x80) {
      std::size_t length = utf8_sequence_length(value.substr(at));
      if (length == 0) {
        out += "\xef\xbf\xbd";
        ++at;
      } else {
        out.append(value.substr(at, length));
        at += length;
      }
      continue;
    }
    if (c == '"' || c == '\\' || c == ']') out += '\\';
    out += c;
    ++at;
  }
  out += '"';
}

bool is_utf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    if (static_cast<unsigned char>(text[at]) < 0x80) {
      ++at;
      continue;
    }
    std::size_t length = utf8_sequence_length(text.substr(at));
    if (length == 0) return false;
    at += length;
  }
  return true;
}

// MSG as sent: a message that starts with a byte order mark claims to be
// UTF-8; when the rest is not, the mark goes and the bytes stay as they are.
void append_msg(std::string& out, std::string_view text) {
  constexpr std::string_view bom = "\xef\xbb\xbf";
  if (text.substr(0, bom.size()) == bom && !is_utf8(text.substr(bom.size())))
    text.remove_prefix(bom.size());
  out.append(text);
}

bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap_year(year) ? 29 : days[month - 1];
}

// The calendar time of a stamp "YYYYMMDD hh:mm:ss"; false for a stamp that
// RFC 5424 cannot carry (a year of other than four digits, a field out of
// range, a leap second, which it forbids).
bool stamp_time(std::string_view stamp, arrival_time& time) {
  if (stamp.size() != 17 || stamp[8] != ' ' || stamp[11] != ':' || stamp[14] != ':') return false;
  std::string_view fields[] = {stamp.substr(0, 4), stamp.substr(4, 2),  stamp.substr(6, 2),
                               stamp.substr(9, 2), stamp.substr(12, 2), stamp.substr(15, 2)};
  for (std::string_view field : fields) {
    if (!all_digits(field)) return false;
  }
  time = {number_of(fields[0]),
          number_of(fields[1]),
          number_of(fields[2]),
          number_of(fields[3]),
          number_of(fields[4]),
          number_of(fields[5]),
          -1};
  return time.month >= 1 && time.month <= 12 && time.day >= 1 &&
         time.day <= days_in_month(time.year, time.month) && time.hour <= 23 && time.minute <= 59 && time.second <= 59;
}

// "2024-01-05T13:07:09.123+05:30"; the fraction only when millisecond >= 0.
void append_timestamp(std::string& out, const arrival_time& t, int offset_minutes) {
  char text[48];
  int length = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", t.year % 10000,
                             t.month, t.day, t.hour, t.minute, t.second);
  out.append(text, static_cast<std::size_t>(length));
  if (t.millisecond >= 0) {
    length = std::snprintf(text, sizeof text, ".%03d", t.millisecond % 1000);
    out.append(text, static_cast<std::size_t>(length));
  }
  if (offset_minutes == 0) {
    out += 'Z';
    return;
  }
  int magnitude = std::abs(offset_minutes) % (24 * 60);
  length = std::snprintf(text, sizeof text, "%c%02d:%02d", offset_minutes < 0 ? '-' : '+',
                         magnitude / 60, magnitude % 60);
  out.append(text, static_cast<std::size_t>(length));
}

void append_header(std::string& out, int facility, int severity, const arrival_time& time,
                   int offset_minutes, const syslog_origin& origin, std::string_view msgid) {
  out += '<';
  out += std::to_string(facility * 8 + severity);
  out += ">1 ";
  append_timestamp(out, time, offset_minutes);
  out += ' ';
  append_header_field(out, origin.hostname, 255);
  out += ' ';
  append_header_field(out, origin.app_name, 48);
  out += ' ';
  if (origin.pid == 0) {
    out += '-';  // not known: a string read from a log file
  } else {
    out += std::to_string(origin.pid);
  }
  out += ' ';
  append_header_field(out, msgid, 32);
  out += ' ';
}

}  // namespace

int parse_facility(const std::string& text) {
  static const char* const names[] = {"kern", "user", "mail", "daemon", "auth",     "syslog",
                                      "lpr",  "news", "uucp", "cron",   "authpriv", "ftp"};
  if (all_digits(text) && text.size() <= 2) {
    int value = number_of(text);
    return value <= 23 ? value : -1;
  }
  for (int facility = 0; facility < 12; ++facility) {
    if (text == names[facility]) return facility;
  }
  if (text.size() == 6 && text.compare(0, 5, "local") == 0 && text[5] >= '0' && text[5] <= '7')
    return 16 + (text[5] - '0');
  return -1;
}

int severity_of(const parsed_string& parsed) {
  static const int by_level[] = {notice_severity, 2, 3, 4, 6, 7};
  if (!parsed.is_quorrel || parsed.level < 0 || parsed.level > 5) return notice_severity;
  return by_level[parsed.level];
}

std::string syslog_message(const parsed_string& parsed, int facility, const syslog_origin& origin,
                           const syslog_clock& arrived) {
  std::string out;
  out.reserve(parsed.text.size() + 160);
  arrival_time time = arrived.local;
  if (!parsed.is_quorrel || !stamp_time(parsed.stamp, time)) time = arrived.local;
  append_header(out, facility, severity_of(parsed), time, arrived.utc_offset_minutes, origin,
                parsed.is_quorrel ? "quorrel" : "");
  if (!parsed.is_quorrel) {
    out += "- ";
    append_msg(out, parsed.text);
    return out;
  }
  out += '[';
  out += sd_id;
  out += " level=";
  append_param_value(out, parsed.level_name);
  out += " logger=";
  append_param_value(out, parsed.logger);
  out += "] ";
  append_msg(out, parsed.message);
  return out;
}

std::string drop_notice(std::uint64_t dropped, std::uint64_t unconfirmed, int facility,
                        const syslog_origin& viewer, const syslog_clock& now) {
  std::string out;
  append_header(out, facility, warning_severity, now.local, now.utc_offset_minutes, viewer,
                "dropped");
  std::string count = std::to_string(dropped), doubtful = std::to_string(unconfirmed);
  out += "[";
  out += sd_id;
  out += " dropped=\"" + count + "\" unconfirmed=\"" + doubtful + "\"] ";
  out += count + (dropped == 1 ? " string" : " strings") +
         " dropped on the way to this collector while it could not take them; " + doubtful +
         " more sent just before a connection broke may be lost";
  return out;
}

void append_octet_counted(std::string& out, std::string_view message) {
  out += std::to_string(message.size());
  out += ' ';
  out.append(message);
}

std::string_view datagram_of(std::string_view message) {
  return message.size() > max_datagram ? message.substr(0, max_datagram) : message;
}

}  // namespace quorrel_view
