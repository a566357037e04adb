// A real rsyslog for the tests: started unprivileged in the foreground on
// free loopback ports with one of the shipped configurations, its JSON
// output read back, stopped (or killed) by the test and never left running.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

#include "wine_run.h"

namespace forward_test {

namespace fs = std::filesystem;

// One JSON object of the output, its values as the bytes they stand for.
using received = std::map<std::string, std::string>;

// The shipped configuration packaging/collect/NAME, made to run in dir: its
// folders and files under dir, its inputs on 127.0.0.1 at port.
std::string shipped_config(const std::string& name, const fs::path& dir, int port);

// The same with a RELP input beside the others on relp_port, its rules run
// as each message arrives (queue.type="Direct"), so that imrelp's answer
// means the message is written.
std::string relp_config(const fs::path& dir, int port, int relp_port);

// True when rsyslog's RELP input is installed (rsyslog-relp).
bool imrelp_installed();

class rsyslog_server {
 public:
  // config as made by shipped_config; output: the JSON file it writes.
  rsyslog_server(fs::path dir, std::string config, fs::path output);
  ~rsyslog_server();
  rsyslog_server(const rsyslog_server&) = delete;
  rsyslog_server& operator=(const rsyslog_server&) = delete;

  // Starts rsyslogd; with tcp_port, waits until it takes connections there.
  // False (with its standard error in log()) when it does not come up.
  bool start(int tcp_port = 0);
  // SIGTERM and wait (kill: SIGKILL).
  void stop(bool kill = false);
  bool running() const { return pid_ > 0; }
  std::string log() const;

  // The complete lines of the output so far, parsed.
  std::vector<received> messages() const;
  // Waits until the output holds at least count messages; false after seconds.
  bool wait_for(std::size_t count, int seconds) const;

 private:
  fs::path dir_, config_path_, output_;
  pid_t pid_ = -1;
};

// A TCP port on 127.0.0.1 that is free for TCP and UDP at this moment.
int free_port();

// True when rsyslogd is installed (tools/setup.sh installs it).
bool rsyslog_installed();

// Parses one flat JSON object of string values; empty when it is not one.
received parse_flat_json(const std::string& line);

}  // namespace forward_test
