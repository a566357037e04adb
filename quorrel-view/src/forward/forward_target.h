// Where --forward sends: a syslog collector named by udp://host[:port],
// tcp://host[:port] or relp://host:port.
#pragma once

#include <cstdint>
#include <string>

namespace quorrel_view {

// relp: TCP with an answer for each message (rsyslog's imrelp).
enum class forward_transport { udp, tcp, relp };

constexpr std::uint16_t default_syslog_port = 514;

struct forward_target {
  forward_transport transport = forward_transport::udp;
  std::string host;  // a name or an address, IPv6 without its brackets
  std::uint16_t port = default_syslog_port;
  std::string url;  // as given, for messages
};

// Parses udp://HOST[:PORT], tcp://HOST[:PORT] or relp://HOST:PORT; HOST is
// a name (labels of letters, digits, '-' and '_', not starting or ending in
// '-'), an IPv4 address or an IPv6 address in brackets; PORT 1 to 65535,
// 514 when left out, which RELP, having no port of its own, may not be; the
// scheme in any case. Returns "" when the URL is good, otherwise a
// one-line reason (target is then unchanged).
std::string parse_forward_url(const std::string& url, forward_target& target);

}  // namespace quorrel_view
