// Parsing the collector URLs of --forward.
#include "forward/forward_target.h"

#include <cctype>

namespace quorrel_view {
namespace {

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Letters, digits, '-', '.' and '_': what a host name or an IPv4 address holds.
bool is_host_name(const std::string& host) {
  if (host.empty() || host.size() > 253) return false;
  for (char c : host) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.' && c != '_')
      return false;
  }
  return true;
}

bool is_ipv6_address(const std::string& host) {
  if (host.size() < 2 || host.size() > 45) return false;
  for (char c : host) {
    if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return false;
  }
  return host.find(':') != std::string::npos;
}

}  // namespace

std::string parse_forward_url(const std::string& url, forward_target& target) {
  const std::string expected = "'" + url + "' is not udp://host[:port] or tcp://host[:port]";
  std::size_t scheme_end = url.find("://");
  if (scheme_end == std::string::npos) return expected;
  forward_target parsed;
  std::string scheme = lower(url.substr(0, scheme_end));
  if (scheme == "udp")
    parsed.transport = forward_transport::udp;
  else if (scheme == "tcp")
    parsed.transport = forward_transport::tcp;
  else
    return "'" + url + "': the scheme is not udp or tcp";

  std::string rest = url.substr(scheme_end + 3);
  if (!rest.empty() && rest.back() == '/') rest.pop_back();
  std::string port_text;
  if (!rest.empty() && rest.front() == '[') {
    std::size_t close = rest.find(']');
    if (close == std::string::npos) return "'" + url + "': no ']' after the IPv6 address";
    parsed.host = rest.substr(1, close - 1);
    if (!is_ipv6_address(parsed.host))
      return "'" + url + "': '" + parsed.host + "' is not an IPv6 address";
    std::string after = rest.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return expected;
      port_text = after.substr(1);
      if (port_text.empty()) return "'" + url + "': no port after ':'";
    }
  } else {
    std::size_t colon = rest.find(':');
    parsed.host = rest.substr(0, colon);
    if (colon != std::string::npos) {
      port_text = rest.substr(colon + 1);
      if (port_text.empty()) return "'" + url + "': no port after ':'";
    }
    if (parsed.host.empty()) return "'" + url + "': no host";
    if (!is_host_name(parsed.host))
      return "'" + url + "': '" + parsed.host + "' is not a host name or address";
  }
  if (!port_text.empty()) {
    unsigned long port = 0;
    for (char c : port_text) {
      if (c < '0' || c > '9' || port > 65535) return "'" + url + "': the port is not 1 to 65535";
      port = port * 10 + static_cast<unsigned long>(c - '0');
    }
    if (port == 0 || port > 65535) return "'" + url + "': the port is not 1 to 65535";
    parsed.port = static_cast<std::uint16_t>(port);
  }
  parsed.url = url;
  target = parsed;
  return "";
}

}  // namespace quorrel_view
