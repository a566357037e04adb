// Parsing the collector URLs of --forward.
#include "forward/forward_target.h"

#include <cctype>

namespace quorrel_view {
namespace {

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Dot-separated labels of letters, digits, '-' and '_', none empty, none
// starting or ending in '-' (so that no host reads as an option); one dot
// may end the name. An IPv4 address is such a name.
bool is_host_name(const std::string& host) {
  if (host.empty() || host.size() > 253) return false;
  std::size_t start = 0;
  while (start < host.size()) {
    std::size_t end = host.find('.', start);
    if (end == std::string::npos) end = host.size();
    std::size_t length = end - start;
    if (length == 0 || length > 63 || host[start] == '-' || host[end - 1] == '-') return false;
    for (std::size_t i = start; i < end; ++i) {
      unsigned char c = static_cast<unsigned char>(host[i]);
      if (!std::isalnum(c) && c != '-' && c != '_') return false;
    }
    start = end + 1;
  }
  return true;
}

bool is_ipv4_address(const std::string& text) {
  int parts = 0;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find('.', start);
    std::string part = text.substr(start, end == std::string::npos ? end : end - start);
    if (part.empty() || part.size() > 3 || (part.size() > 1 && part[0] == '0')) return false;
    for (char c : part) {
      if (c < '0' || c > '9') return false;
    }
    if (std::stoi(part) > 255 || ++parts > 4) return false;
    if (end == std::string::npos) return parts == 4;
    start = end + 1;
  }
}

// Eight groups of one to four hex digits, or fewer with one "::" standing
// for the rest; the last two may be an IPv4 address.
bool is_ipv6_address(const std::string& host) {
  if (host.size() < 2 || host.size() > 45) return false;
  std::size_t gap = host.find("::");
  if (gap != std::string::npos && host.find("::", gap + 1) != std::string::npos) return false;
  int groups = 0;
  auto count_groups = [&groups](const std::string& part, bool may_end_in_ipv4) {
    if (part.empty()) return true;
    std::size_t start = 0;
    for (;;) {
      std::size_t end = part.find(':', start);
      std::string group = part.substr(start, end == std::string::npos ? end : end - start);
      if (end == std::string::npos && may_end_in_ipv4 && group.find('.') != std::string::npos) {
        if (!is_ipv4_address(group)) return false;
        groups += 2;
        return true;
      }
      if (group.empty() || group.size() > 4) return false;
      for (char c : group) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
      }
      ++groups;
      if (end == std::string::npos) return true;
      start = end + 1;
    }
  };
  if (gap == std::string::npos) return count_groups(host, true) && groups == 8;
  return count_groups(host.substr(0, gap), false) && count_groups(host.substr(gap + 2), true) &&
         groups <= 7;
}

}  // namespace

std::string parse_forward_url(const std::string& url, forward_target& target) {
  const std::string expected =
      "'" + url + "' is not udp://host[:port], tcp://host[:port] or relp://host:port";
  std::size_t scheme_end = url.find("://");
  if (scheme_end == std::string::npos) return expected;
  forward_target parsed;
  std::string scheme = lower(url.substr(0, scheme_end));
  if (scheme == "udp")
    parsed.transport = forward_transport::udp;
  else if (scheme == "tcp")
    parsed.transport = forward_transport::tcp;
  else if (scheme == "relp")
    parsed.transport = forward_transport::relp;
  else
    return "'" + url + "': the scheme is not udp, tcp or relp";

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
  } else if (parsed.transport == forward_transport::relp) {
    return "'" + url + "': RELP has no port of its own: relp://host:port";
  }
  parsed.url = url;
  target = parsed;
  return "";
}

}  // namespace quorrel_view
