// What the forwarding tests share: a real rsyslog on a free loopback port with
// the shipped receiving configuration, the skip where it is not installed, and
// the case file that the Windows host program reads.
#pragma once

#include <cstdio>
#include <string>

#include "rsyslog_server.h"
#include "wine_run.h"

#define NEEDS_RSYSLOG()                   \
  if (!forward_test::rsyslog_installed()) \
    GTEST_SKIP() << "rsyslogd is not installed (tools/setup.sh installs it)"

namespace forward_test {

struct collector {
  wine_test::sandbox& box;
  int port = free_port();
  rsyslog_server server{box.dir(), shipped_config("rsyslog-forward.conf", box.dir(), port),
                        box / "forwarded.json"};
  std::string tcp() const { return "tcp://127.0.0.1:" + std::to_string(port); }
  std::string udp() const { return "udp://127.0.0.1:" + std::to_string(port); }
};

// Writes the bytes to name in the sandbox, whole.
inline void write_box_file(wine_test::sandbox& box, const std::string& name,
                           const std::string& bytes) {
  FILE* out = std::fopen((box / name).c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), out);
  std::fclose(out);
}

}  // namespace forward_test
