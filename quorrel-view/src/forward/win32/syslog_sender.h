// One collector of --forward: a thread that takes messages from a bounded
// queue and sends them, so that a collector that is down, slow, restarting
// or hostile never holds up the debuggee or the monitor, and the end comes
// within a bounded time whatever it does. It reconnects with a back-off;
// drops are counted and reported to the collector in one message once it
// takes messages again. Over RELP each message stays in flight until the
// collector answers it, and is sent again after a reconnect until it does.
#pragma once

#include <winsock2.h>  // before windows.h

#include <windows.h>

#include <cstdint>
#include <deque>
#include <string>

#include "forward/forward_queue.h"
#include "forward/forward_target.h"
#include "forward/relp_client.h"
#include "forward/syslog_message.h"

namespace quorrel_view {

struct forward_counts {
  std::uint64_t sent = 0;         // handed whole to the network; over RELP, answered
  std::uint64_t dropped = 0;      // lost: the queue was full, a send broke, the end came
  std::uint64_t unconfirmed = 0;  // sent, but perhaps lost: on a connection that broke,
                                  // or unanswered over RELP at the end
  std::uint64_t reconnects = 0;   // connections made after the first
  std::uint64_t resent = 0;       // RELP: unanswered when a connection broke, sent again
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
  // idle_milliseconds and for most_milliseconds at most, then ends the
  // thread; what is left counts as dropped (unanswered RELP messages as
  // unconfirmed). False when the thread did not end in time (it is stuck
  // in the system, resolving a name): the sender must then be left alive.
  bool finish(DWORD idle_milliseconds, DWORD most_milliseconds) {
    begin_finish(idle_milliseconds, most_milliseconds);
    return wait_finished();
  }
  // finish() in two halves, so that the ends of several senders run at once.
  void begin_finish(DWORD idle_milliseconds, DWORD most_milliseconds);
  bool wait_finished();
  // Makes a finish() under way give up now; any thread may call it.
  void abandon();

  forward_counts counts();
  const forward_target& target() const { return target_; }

 private:
  enum class session_end { broke, finished };
  static DWORD WINAPI thread_main(void* self);
  void run();
  bool wait_for_work();
  bool connect_socket();
  void close_socket();
  bool connection_alive();
  bool send_all(const std::string& bytes, std::size_t& done);
  bool send_tcp_batch();
  bool send_udp_batch();
  session_end relp_session();
  bool relp_open();
  bool send_relp_batch(std::size_t room);
  bool read_relp_answers();
  void relp_close();
  void take_batch(loss_counts& unreported, std::size_t max_count);
  void connection_broke();
  void collector_taking();
  bool giving_up();
  void pause(DWORD milliseconds);
  void linger();
  bool wait_for_socket(DWORD milliseconds);
  bool udp_refused(DWORD milliseconds);

  forward_target target_;
  int facility_;
  syslog_origin viewer_;
  std::size_t linger_enough_;
  CRITICAL_SECTION lock_;  // guards the members down to ever_connected_
  HANDLE wake_ = nullptr;  // auto-reset: a message is waiting
  HANDLE stop_ = nullptr;  // manual-reset: finish() was called
  HANDLE thread_ = nullptr;
  forward_queue queue_;
  forward_counts counts_;
  bool stopping_ = false;
  bool abandoned_ = false;
  bool idle_ = false;       // the thread waits, or is about to, for wake_
  bool lingering_ = false;  // the thread waits a moment for more to gather
  DWORD idle_milliseconds_ = 0;
  DWORD most_milliseconds_ = 0;
  ULONGLONG idle_deadline_ = 0;  // while stopping: the end unless the collector takes more
  ULONGLONG end_deadline_ = 0;   // while stopping: the end in any case
  bool ever_connected_ = false;

  // Owned by the sending thread.
  SOCKET socket_ = INVALID_SOCKET;
  WSAEVENT socket_event_ = WSA_INVALID_EVENT;  // RELP: the collector sent or closed
  std::size_t next_address_ = 0;               // where the next connection starts
  ULONGLONG connected_at_ = 0;
  ULONGLONG next_attempt_ = 0;  // no connection before this tick
  std::uint64_t datagrams_sent_ = 0;  // UDP: on this socket
  bool other_addresses_ = false;      // the name has more addresses than this one
  std::vector<std::string> first_datagrams_;  // UDP: the first few on this socket
  back_off back_off_;
  relp_client relp_;
  std::vector<std::string> batch_;
  struct written_batch {
    ULONGLONG tick;
    std::uint64_t messages;
    std::uint64_t end;  // the bytes written on this connection up to its end
  };
  std::deque<written_batch> written_;  // on this connection, still perhaps in transit
  std::uint64_t written_bytes_ = 0;
  std::uint64_t in_transit_bytes_ = 0;  // what the system's buffers at both ends may hold
  std::string bytes_;
};

}  // namespace quorrel_view
