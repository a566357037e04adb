// quorrel-view --service under Wine's service manager: installed, started,
// forwarding a folder's new lines to a real rsyslog, stopped and removed,
// and its process gone at the end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "files_helpers.h"
#include "rsyslog_server.h"
#include "viewer_run.h"

namespace {

using namespace files_test;
using wine_test::program_result;
using wine_test::sandbox;

// True while a process of this machine has text in its command line.
bool process_running_with(const std::string& text) {
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
    std::string cmdline = wine_test::read_file(entry.path() / "cmdline");
    for (char& c : cmdline) if (c == '\0') c = ' ';
    if (cmdline.find(text) != std::string::npos && cmdline.find("grep") == std::string::npos)
      return true;
  }
  return false;
}

// The state that `sc query` reports ("RUNNING", "STOPPED"), or "" when
// there is no such service.
std::string service_state(const sandbox& box, const std::string& name) {
  program_result query = wine_test::run_wine(box, "sc", {"query", name});
  if (query.exit_code != 0) return "";
  for (const char* state : {"RUNNING", "STOPPED", "START_PENDING", "STOP_PENDING"})
    if (query.standard_output.find(state) != std::string::npos) return state;
  return "?";
}

bool wait_for_state(const sandbox& box, const std::string& name, const std::string& state) {
  for (int i = 0; i < 60; ++i) {
    if (service_state(box, name) == state) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  return false;
}

// Removes the service whatever the test did: the prefix is shared.
struct installed_service {
  const sandbox& box;
  std::string name;
  ~installed_service() {
    if (!service_state(box, name).empty())
      wine_test::run_wine(box, "quorrel-view.exe", {"--service", "uninstall", "--service-name", name});
  }
};

TEST(files_service, installed_started_forwarding_stopped_and_removed) {
  if (!forward_test::rsyslog_installed()) GTEST_SKIP() << "rsyslogd is not installed";
  sandbox box;
  box.install({"quorrel-view.exe", "files_host.exe"});
  fs::path logs = box / "logs";
  fs::create_directories(logs);
  int port = forward_test::free_port();
  forward_test::rsyslog_server rsyslog(
      box.dir(), forward_test::shipped_config("rsyslog-forward.conf", box.dir(), port),
      box / "forwarded.json");
  ASSERT_TRUE(rsyslog.start(port)) << rsyslog.log();

  const std::string name = "quorrel-view-test-" + std::to_string(getpid());
  installed_service service{box, name};
  program_result installed = wine_test::run_wine(
      box, "quorrel-view.exe",
      {"--service", "install", "--service-name", name, "--follow", windows_path(logs), "--state",
       windows_path(box / "state.txt"), "--forward", "tcp://127.0.0.1:" + std::to_string(port)});
  ASSERT_EQ(installed.exit_code, 0) << installed.standard_error;
  ASSERT_EQ(service_state(box, name), "STOPPED");
  ASSERT_EQ(wine_test::run_wine(box, "sc", {"start", name}).exit_code, 0);
  ASSERT_TRUE(wait_for_state(box, name, "RUNNING"));

  program_result wrote = wine_test::run_wine(box, "files_host.exe", {windows_path(logs), "200", "50", "50"});
  ASSERT_EQ(wrote.exit_code, 0);
  EXPECT_TRUE(rsyslog.wait_for(200, 60));

  ASSERT_EQ(wine_test::run_wine(box, "sc", {"stop", name}).exit_code, 0);
  ASSERT_TRUE(wait_for_state(box, name, "STOPPED"));
  // The state holds the file read to its end, for the next start.
  EXPECT_NE(wine_test::read_file(box / "state.txt").find("files_host_"), std::string::npos);
  program_result removed = wine_test::run_wine(
      box, "quorrel-view.exe", {"--service", "uninstall", "--service-name", name});
  EXPECT_EQ(removed.exit_code, 0) << removed.standard_error;
  EXPECT_EQ(service_state(box, name), "");
  bool gone = false;
  for (int i = 0; i < 40 && !(gone = !process_running_with(name)); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  EXPECT_TRUE(gone) << "the service's process is still running";
  rsyslog.stop();

  std::vector<forward_test::received> messages = rsyslog.messages();
  ASSERT_GE(messages.size(), 200u);
  for (long n = 1; n <= 200; ++n)
    EXPECT_EQ(line_number(messages[static_cast<std::size_t>(n - 1)]["message"]), n);
}

}  // namespace
