// The client side of RELP (the Reliable Event Logging Protocol that
// rsyslog's imrelp speaks), without sockets: it writes the frames that go
// to a collector and reads the frames that come back.
//
//   frame = TXNR SP COMMAND SP DATALEN [SP DATA] LF
//
// A session opens with "open", offering relp_version=0 and commands=syslog;
// each message then goes as one "syslog" frame, and the collector answers
// each with "rsp" and "200 OK" once it has taken it. A message stays in
// flight until its answer comes; when the connection breaks first, it is
// sent again on the next one, so that it arrives at least once. "close"
// ends a session; "serverclose" is the collector ending it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace quorrel_view {

// The most that a collector may send in one frame: answers are short.
constexpr std::size_t max_relp_answer = 64 * 1024;
// Transaction numbers run from 1 to this, then start again at 1.
constexpr std::uint32_t max_relp_txnr = 999999999;

struct relp_frame {
  std::uint32_t txnr = 0;
  std::string command;
  std::string data;
};

// Cuts frames out of the bytes a collector sends, however they are split.
class relp_reader {
 public:
  enum class status { frame, incomplete, malformed };
  void append(const char* bytes, std::size_t size) { buffer_.append(bytes, size); }
  // The next whole frame, if there is one; malformed for bytes that are not
  // a frame (or announce one longer than max_relp_answer): the session is
  // then beyond repair.
  status next(relp_frame& frame);

 private:
  std::string buffer_;
};

class relp_client {
 public:
  enum class state { closed, opening, open, closing };

  // What the bytes from the collector meant.
  struct answers {
    std::uint64_t taken = 0;     // messages answered "200": the collector has them
    std::uint64_t refused = 0;   // messages answered with another code: it will not take them
    bool opened = false;         // the session is open now
    bool closed = false;         // the answer to "close" came
    bool broken = false;         // serverclose, a refused open, or bytes that make no sense
    std::string reason;          // why, when broken
  };

  // Starts a session on a new connection: appends the "open" frame to out.
  // Messages still in flight from the last one must have been taken back.
  void open(std::string& out);
  // Appends the "syslog" frame of message to out; it is in flight until
  // answered. A notice (the viewer's own message about losses) counts as
  // no message taken, and is not sent again: the next one says it anew.
  void send(std::string& out, std::string message, bool notice = false);
  // Appends the "close" frame to out.
  void close(std::string& out);
  // Reads what the collector sent.
  answers receive(const char* bytes, std::size_t size);

  // The messages in flight, oldest first, to be sent again on another
  // connection (notices left out); none is in flight afterwards and the
  // session is closed.
  std::vector<std::string> take_unanswered();

  state current() const { return state_; }
  std::size_t in_flight() const { return in_flight_.size(); }

 private:
  struct sent_message {
    std::uint32_t txnr;
    std::string message;
    bool notice;
  };
  std::uint32_t next_txnr();
  void append_frame(std::string& out, std::string_view command, std::string_view data);
  void answer(const relp_frame& frame, answers& result);

  state state_ = state::closed;
  std::uint32_t txnr_ = 0;
  std::uint32_t open_txnr_ = 0, close_txnr_ = 0;
  std::deque<sent_message> in_flight_;
  relp_reader reader_;
};

}  // namespace quorrel_view
