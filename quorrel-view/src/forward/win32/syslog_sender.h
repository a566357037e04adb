// One collector of --forward: a thread that takes messages from a bounded
// queue and sends them, so that a collector that is down, slow or
// restarting never holds up the debuggee or the monitor. TCP reconnects
// with a back-off; drops are counted and reported to the collector in one
// message once it takes messages again.
#pragma once

#include <winsock2.h>  // before windows.h

#include <windows.h>

#include <cstdint>
#include <deque>
#include <string>

#include "forward/forward_queue.h"
#include "forward/forward_target.h"
#include "forward/syslog_message.h"

namespace quorrel_view {

struct forward_counts {
  std::uint64_t sent = 0;         // messages handed whole to the network
  std::uint64_t dropped = 0;      // messages lost: the queue was full, a send broke, the end came
  std::uint64_t unconfirmed = 0;  // sent just before a TCP connection broke: perhaps lost
  std::uint64_t reconnects = 0;   // TCP connections made after the first
};

// The local time now and the machine's offset from UTC.
syslog_clock current_syslog_clock();

class syslog_sender {
 public:
  // viewer is the origin of drop notices; Winsock must be started.
  syslog_sender(const forward_target& target, std::size_t queue_capacity, int facility,
                const syslog_origin& viewer);
  ~syslog_sender();
  syslog_sender(const syslog_sender&) = delete;
  syslog_sender& operator=(const syslog_sender&) = delete;

  // Starts the sending thread; false when Windows cannot.
  bool start();

  // Queues one message; returns at once, whatever the collector does.
  void send(std::string message);

  // Sends what waits, as long as the collector takes some within
  // idle_milliseconds, then ends the thread; what is left counts as dropped.
  void finish(DWORD idle_milliseconds);

  forward_counts counts();
  const forward_target& target() const { return target_; }

 private:
  static DWORD WINAPI thread_main(void* self);
  void run();
  bool wait_for_work();
  bool connect_socket();
  void close_socket();
  bool connection_alive();
  bool send_all(const std::string& bytes, std::size_t& done);
  bool send_tcp_batch();
  bool send_udp_batch();
  void take_batch(loss_counts& unreported);
  void connection_broke();
  bool giving_up();
  void pause(DWORD milliseconds);
  void linger();

  forward_target target_;
  int facility_;
  syslog_origin viewer_;
  CRITICAL_SECTION lock_;  // guards queue_, counts_, stopping_, idle_, idle_deadline_
  HANDLE wake_ = nullptr;  // auto-reset: a message is waiting
  HANDLE stop_ = nullptr;  // manual-reset: finish() was called
  HANDLE thread_ = nullptr;
  forward_queue queue_;
  forward_counts counts_;
  bool stopping_ = false;
  bool idle_ = false;  // the thread waits, or is about to, for wake_
  DWORD idle_milliseconds_ = 0;
  ULONGLONG idle_deadline_ = 0;  // while stopping: the end unless bytes go out before it
  bool ever_connected_ = false;

  // Owned by the sending thread.
  SOCKET socket_ = INVALID_SOCKET;
  back_off back_off_;
  std::vector<std::string> batch_;
  struct written_batch {
    ULONGLONG tick;
    std::uint64_t messages;
  };
  std::deque<written_batch> written_;  // on this connection, in the last moment
  std::string bytes_;
};

}  // namespace quorrel_view
