// The collector URLs of --forward: what is accepted, and one line for what is not.
#include "forward/forward_target.h"

#include <gtest/gtest.h>

#include "options/view_options.h"

namespace quorrel_view {
namespace {

TEST(forward_target, good_urls) {
  const struct {
    const char* url;
    forward_transport transport;
    const char* host;
    std::uint16_t port;
  } cases[] = {
      {"udp://127.0.0.1:5140", forward_transport::udp, "127.0.0.1", 5140},
      {"tcp://logs.example.com", forward_transport::tcp, "logs.example.com", 514},
      {"TCP://collector:1", forward_transport::tcp, "collector", 1},
      {"udp://host_1:65535/", forward_transport::udp, "host_1", 65535},
      {"tcp://[::1]:6514", forward_transport::tcp, "::1", 6514},
      {"udp://[fe80::1]", forward_transport::udp, "fe80::1", 514},
      {"relp://collector.example.com.:2514", forward_transport::relp, "collector.example.com.", 2514},
      {"RELP://[::ffff:127.0.0.1]:2514", forward_transport::relp, "::ffff:127.0.0.1", 2514},
      {"tcp://[1:2:3:4:5:6:7:8]", forward_transport::tcp, "1:2:3:4:5:6:7:8", 514},
  };
  for (const auto& c : cases) {
    forward_target target;
    EXPECT_EQ(parse_forward_url(c.url, target), "") << c.url;
    EXPECT_EQ(target.transport, c.transport) << c.url;
    EXPECT_EQ(target.host, c.host) << c.url;
    EXPECT_EQ(target.port, c.port) << c.url;
    EXPECT_EQ(target.url, c.url);
  }
}

TEST(forward_target, bad_urls_say_why_in_one_line) {
  const struct {
    const char* url;
    const char* error;
  } cases[] = {
      {"127.0.0.1:514", "'127.0.0.1:514' is not udp://host[:port], tcp://host[:port] or relp://host:port"},
      {"http://host", "'http://host': the scheme is not udp, tcp or relp"},
      {"tls://host:6514", "'tls://host:6514': the scheme is not udp, tcp or relp"},
      {"udp://", "'udp://': no host"},
      {"udp://:514", "'udp://:514': no host"},
      {"tcp://host:", "'tcp://host:': no port after ':'"},
      {"tcp://host:0", "'tcp://host:0': the port is not 1 to 65535"},
      {"tcp://host:65536", "'tcp://host:65536': the port is not 1 to 65535"},
      {"tcp://host:99999999999999999999",
       "'tcp://host:99999999999999999999': the port is not 1 to 65535"},
      {"tcp://host:5x", "'tcp://host:5x': the port is not 1 to 65535"},
      {"tcp://host:-1", "'tcp://host:-1': the port is not 1 to 65535"},
      {"tcp://a b:514", "'tcp://a b:514': 'a b' is not a host name or address"},
      {"tcp://user@host", "'tcp://user@host': 'user@host' is not a host name or address"},
      {"tcp://::1:514", "'tcp://::1:514': no host"},
      {"tcp://[::1", "'tcp://[::1': no ']' after the IPv6 address"},
      {"tcp://[zz]:514", "'tcp://[zz]:514': 'zz' is not an IPv6 address"},
      {"tcp://[::1]514", "'tcp://[::1]514' is not udp://host[:port], tcp://host[:port] or relp://host:port"},
      {"relp://host", "'relp://host': RELP has no port of its own: relp://host:port"},
      {"tcp://[:::::]", "'tcp://[:::::]': ':::::' is not an IPv6 address"},
      {"tcp://[1:2:3:4:5:6:7:8:9]", "'tcp://[1:2:3:4:5:6:7:8:9]': '1:2:3:4:5:6:7:8:9' is not an IPv6 address"},
      {"tcp://[1::2::3]", "'tcp://[1::2::3]': '1::2::3' is not an IPv6 address"},
      {"tcp://[::1.2.3.256]", "'tcp://[::1.2.3.256]': '::1.2.3.256' is not an IPv6 address"},
      {"tcp://-h", "'tcp://-h': '-h' is not a host name or address"},
      {"tcp://a..b", "'tcp://a..b': 'a..b' is not a host name or address"},
      {"tcp://a-.b", "'tcp://a-.b': 'a-.b' is not a host name or address"},
  };
  for (const auto& c : cases) {
    forward_target target;
    target.host = "untouched";
    EXPECT_EQ(parse_forward_url(c.url, target), c.error);
    EXPECT_EQ(target.host, "untouched") << c.url;
  }
}

TEST(forward_target, forward_options_on_the_command_line) {
  parse_result repeated = parse_arguments({"--forward", "udp://a", "--forward=tcp://b:601",
                                           "--queue", "5", "--facility", "local3", "--listen"});
  ASSERT_EQ(repeated.error, "");
  ASSERT_EQ(repeated.options.forward.targets.size(), 2u);
  EXPECT_EQ(repeated.options.forward.targets[0].url, "udp://a");
  EXPECT_EQ(repeated.options.forward.targets[1].port, 601);
  EXPECT_EQ(repeated.options.forward.queue, 5u);
  EXPECT_EQ(repeated.options.forward.facility, 19);

  parse_result plain = parse_arguments({"--forward", "udp://a", "--", "p.exe"});
  EXPECT_EQ(plain.options.forward.queue, default_forward_queue);
  EXPECT_EQ(plain.options.forward.facility, 1);

  const struct {
    std::vector<std::string> arguments;
    const char* error;
  } cases[] = {
      {{"--forward", "udp//a", "--listen"},
       "--forward: 'udp//a' is not udp://host[:port], tcp://host[:port] or relp://host:port"},
      {{"--listen", "--forward"}, "--forward needs udp://host[:port], tcp://host[:port] or relp://host:port"},
      {{"--forward", "udp://a", "--queue", "0", "--listen"},
       "--queue needs a whole number of strings from 1 to 10000000"},
      {{"--forward", "udp://a", "--facility", "local9", "--listen"},
       "--facility needs 0-23 or kern, user, mail, daemon, auth, syslog, lpr, news, uucp, cron, "
       "authpriv, ftp, local0-local7"},
      {{"--queue", "10", "--listen"}, "--facility and --queue belong to --forward"},
      {{"--facility", "user", "--", "p.exe"}, "--facility and --queue belong to --forward"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_arguments(c.arguments).error, c.error);
}

}  // namespace
}  // namespace quorrel_view
