// --forward: every string that the viewer shows also goes to each collector
// named, as an RFC 5424 message, through its own sending thread.
#pragma once

#include <winsock2.h>  // before windows.h

#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "forward/string_forward.h"
#include "forward/win32/syslog_sender.h"
#include "forward/forward_options.h"

namespace quorrel_view {

class forwarding final : public string_forward {
 public:
  explicit forwarding(const forward_options& options) : options_(options) {}
  ~forwarding() override;
  forwarding(const forwarding&) = delete;
  forwarding& operator=(const forwarding&) = delete;

  // Starts a sending thread for each collector of options.targets (none
  // without --forward); false, with a one-line reason, when it cannot.
  bool start(std::string& error);

  void forward(const parsed_string& parsed, std::uint32_t pid,
               const arrival_time& arrived) override;
  void forward_file_string(const parsed_string& parsed, std::string_view program,
                           const arrival_time& read_at) override;
  std::uint64_t settled() override;

  // Gives each collector a last chance to take what waits, for a bounded
  // time (a Ctrl+C meanwhile ends it at once), then stops, and says on
  // standard error what each one lost. True when any string was dropped or
  // could not be confirmed. What it drops at the end does not count as
  // settled: a source that can read it again (a log file, with --state)
  // sends it on its next run. A second call only returns the first's answer.
  bool finish();

  // True when there is a collector.
  bool active() const { return !senders_.empty(); }
  // How many strings may wait for each collector (--queue).
  std::size_t queue_capacity() const { return options_.queue; }

  // One line per collector on standard error: sent, dropped, reconnections.
  void report_stats();

 private:
  struct known_process {
    HANDLE handle;     // held, so that its id is not given to another process meanwhile
    std::string name;  // its image name, "" when it could not be read
  };
  const std::string& image_name(std::uint32_t pid);
  void send(const parsed_string& parsed, const syslog_origin& origin, const arrival_time& arrived);

  const forward_options& options_;
  bool winsock_ = false;
  syslog_origin viewer_;
  std::string hostname_;
  std::vector<std::unique_ptr<syslog_sender>> senders_;
  std::vector<bool> stuck_;  // senders whose thread did not end in time
  std::map<std::uint32_t, known_process> processes_;
  bool offset_known_ = false;
  ULONGLONG offset_read_ = 0;
  int utc_offset_minutes_ = 0;
  std::uint64_t forwarded_ = 0;  // strings handed to forward and forward_file_string
  bool finished_ = false;
  bool lost_ = false;
  std::vector<std::uint64_t> dropped_before_finish_;  // per collector
};

}  // namespace quorrel_view
