// The misbehaving collectors; see hostile_collector.h.
#include "hostile_collector.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

namespace forward_test {
namespace {

// Plays a badly behaved TCP collector on a loopback port, so that tests can see how a forwarder
// copes. The constructor opens the listener and starts a thread whose loop polls, accepts, reads
// and, for one kind, writes back. The open connections belong to that thread alone; other threads
// see only atomic counters and flags and the accept times kept under a lock. Stopping and dying
// are requests by flag, which the loop notices at its next round.
struct connection {
  int fd;
  std::string unread;  // bytes of a message not read whole yet
};

// Lingering for zero seconds makes close discard unsent data and send a reset instead of the
// normal end of a connection.
void reset_and_close(int fd) {
  linger abort{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  close(fd);
}

// Counts the whole "LENGTH SP MESSAGE" frames at the start of bytes and
// keeps what is left for the next read.
std::size_t whole_frames(std::string& bytes) {
  std::size_t count = 0, at = 0;
  for (;;) {
    std::size_t space = bytes.find(' ', at);
    if (space == std::string::npos) break;
    // Reads the decimal length in front of the blank. With "5 hello3 ab" the first frame ends at 7
    // and is counted; the second needs 12 bytes of the 11 there, so "3 ab" stays for the next
    // read.
    std::size_t length = std::strtoul(bytes.c_str() + at, nullptr, 10);
    if (bytes.size() < space + 1 + length) break;
    at = space + 1 + length;
    ++count;
  }
  bytes.erase(0, at);
  return count;
}

}  // namespace

hostile_collector::hostile_collector(misbehaviour what) : what_(what) {
  listener_ = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
  listen(listener_, 64);
  getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  fcntl(listener_, F_SETFL, O_NONBLOCK);
  // Started last, because the loop uses the listener and tcp_url() the port; both must be set by
  // then.
  thread_ = std::thread([this] { run(); });
}

hostile_collector::~hostile_collector() {
  stop_ = true;
  // Joined before the listener is closed, as the thread uses it until its loop ends.
  thread_.join();
  if (listener_ >= 0) close(listener_);
}

std::vector<std::chrono::steady_clock::time_point> hostile_collector::connections() const {
  std::lock_guard<std::mutex> held(lock_);
  return connections_;
}

void hostile_collector::die() {
  // Waits until the loop has cleared the flag, so on return the connections are reset and
  // messages() no longer grows.
  dying_ = true;
  while (dying_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void hostile_collector::run() {
  std::vector<connection> open;
  const std::string noise(64 * 1024, 'n');
  auto last_read = std::chrono::steady_clock::now();
  while (!stop_) {
    if (dying_) {
      for (connection& c : open) reset_and_close(c.fd);
      open.clear();
      close(listener_);
      listener_ = -1;
      // Cleared only after everything is closed, since this is what releases die().
      dying_ = false;
    }
    std::vector<pollfd> watched;
    if (listener_ >= 0) watched.push_back({listener_, POLLIN, 0});
    for (connection& c : open)
      watched.push_back({c.fd, static_cast<short>(what_ == misbehaviour::talks_back ? POLLIN | POLLOUT : POLLIN), 0});
    poll(watched.data(), watched.size(), 20);
    // The listener is entry 0 only while it is open, hence the test before the index.
    if (listener_ >= 0 && (watched[0].revents & POLLIN)) {
      int fd = accept(listener_, nullptr, nullptr);
      if (fd >= 0) {
        {
          std::lock_guard<std::mutex> held(lock_);
          connections_.push_back(std::chrono::steady_clock::now());
        }
        if (what_ == misbehaviour::resets_at_once) {
          reset_and_close(fd);
        } else if (what_ == misbehaviour::closes_at_once) {
          close(fd);
        } else {
          fcntl(fd, F_SETFL, O_NONBLOCK);
          open.push_back({fd, ""});
        }
      }
    }
    bool slow = what_ == misbehaviour::reads_slowly;
    auto now = std::chrono::steady_clock::now();
    bool may_read = !slow || now - last_read >= std::chrono::milliseconds(250);
    if (may_read) last_read = now;
    for (auto at = open.begin(); at != open.end();) {
      char buffer[65536];
      // A slow collector takes 1024 bytes every 250 ms. In between, -1 stands for "nothing read",
      // which leaves the connection open.
      ssize_t got = may_read ? read(at->fd, buffer, slow ? 1024 : sizeof buffer) : -1;
      if (got == 0) {
        close(at->fd);
        at = open.erase(at);
        continue;
      }
      if (got > 0) {
        at->unread.append(buffer, static_cast<std::size_t>(got));
        messages_ += whole_frames(at->unread);
      }
      // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a signal that
      // would end the test program.
      if (what_ == misbehaviour::talks_back) send(at->fd, noise.data(), noise.size(), MSG_NOSIGNAL);
      ++at;
    }
  }
  for (connection& c : open) close(c.fd);
}

}  // namespace forward_test
