// One received string as an RFC 5424 syslog message, and the frames that
// carry it: one UDP datagram (RFC 5426) or an octet-counted TCP frame
// (RFC 6587).
//
//   <PRI>1 TIMESTAMP HOSTNAME APP-NAME PROCID MSGID STRUCTURED-DATA MSG
//
// PRI is facility * 8 + severity. A quorrel line gets the severity of its
// level (FATAL 2 crit, ERROR 3 err, WARN 4 warning, INFO 6 info, DEBUG 7
// debug); UNKNOWN and every string that is not a quorrel line get 5 (notice),
// between the levels that a program names and those it leaves unnamed.
// TIMESTAMP is the line's own stamp for a quorrel line, the arrival time to
// the millisecond for other strings (and for a stamp that RFC 5424 cannot
// carry: a five-digit year, a day its month lacks, a leap second), both with the machine's UTC offset.
// HOSTNAME, APP-NAME, PROCID and MSGID carry printable ASCII only: every
// other byte becomes '_', and an empty field is "-". MSGID is "quorrel" for
// quorrel lines, "-" for other strings.
//
// A quorrel line carries its level and logger as structured data,
//   [quorrel@32473 level="INFO" logger="net.http"]
// (32473 is the example enterprise number set aside for documentation), in
// which '"', '\' and ']' are escaped by a backslash and each byte that is
// not part of valid UTF-8 becomes U+FFFD, as RFC 5424 asks; other strings
// carry none ("-"). MSG is the quorrel line's message, or the whole string,
// without its line ending (one CR LF, LF or CR) and otherwise byte for byte:
// no byte order mark added, no escape, no cut. A byte order mark that the
// string starts with goes when the rest is not UTF-8, which it would claim. Octet-counted framing and
// datagrams carry every byte; only a datagram longer than UDP allows is cut.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "line/quorrel_line.h"
#include "line/arrival_time.h"

namespace quorrel_view {

constexpr int user_facility = 1;
constexpr int notice_severity = 5;
constexpr int warning_severity = 4;

// The most that one UDP datagram over IPv4 carries.
constexpr std::size_t max_datagram = 65507;

// What the header says about the sending process and machine.
struct syslog_origin {
  std::string hostname;
  std::string app_name;  // the sender's image name, "program.exe"
  std::uint32_t pid = 0;  // 0: not known (PROCID "-")
};

// The moment a string arrived, as local time, and the machine's offset from
// UTC then (local minus UTC, in minutes).
struct syslog_clock {
  arrival_time local;
  int utc_offset_minutes = 0;
};

// The facility for --facility: 0 to 23, or kern, user, mail, daemon, auth,
// syslog, lpr, news, uucp, cron, authpriv, ftp, local0 to local7; -1 otherwise.
int parse_facility(const std::string& text);

// The severity of a received string.
int severity_of(const parsed_string& parsed);

// The RFC 5424 message of one received string.
std::string syslog_message(const parsed_string& parsed, int facility, const syslog_origin& origin,
                           const syslog_clock& arrived);

// The message that reports strings lost on the way to a collector: a
// warning from the viewer itself, MSGID "dropped", with
// [quorrel@32473 dropped="N" unconfirmed="M"]: N strings dropped from the
// queue, M sent on a connection that broke so soon after that they may
// not have been kept.
std::string drop_notice(std::uint64_t dropped, std::uint64_t unconfirmed, int facility,
                        const syslog_origin& viewer, const syslog_clock& now);

// Appends "LENGTH SP MESSAGE" (RFC 6587 octet counting).
void append_octet_counted(std::string& out, std::string_view message);

// The datagram of a message: the message, cut to max_datagram bytes.
std::string_view datagram_of(std::string_view message);

}  // namespace quorrel_view
