// The sending thread of one collector: connect, send in batches, reconnect.
#include "forward/win32/syslog_sender.h"

#include <ws2tcpip.h>


namespace quorrel_view {
namespace {

// Messages go out in batches of about this many bytes: few system calls.
constexpr std::size_t batch_bytes = 64 * 1024;
constexpr DWORD connect_timeout_ms = 3000;
constexpr DWORD poll_ms = 200;
// After a batch, the sender waits this long unless this many messages wait.
constexpr DWORD linger_ms = 10;
constexpr std::size_t linger_enough = 256;
// Messages written this shortly before a connection was seen broken are unconfirmed.
constexpr ULONGLONG unconfirmed_window_ms = 1000;

class held_lock {
 public:
  explicit held_lock(CRITICAL_SECTION& lock) : lock_(lock) { EnterCriticalSection(&lock_); }
  ~held_lock() { LeaveCriticalSection(&lock_); }
  held_lock(const held_lock&) = delete;
  held_lock& operator=(const held_lock&) = delete;

 private:
  CRITICAL_SECTION& lock_;
};

class address_list {
 public:
  address_list(const forward_target& target) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = target.transport == forward_transport::tcp ? SOCK_STREAM : SOCK_DGRAM;
    std::string port = std::to_string(target.port);
    if (getaddrinfo(target.host.c_str(), port.c_str(), &hints, &first_) != 0) first_ = nullptr;
  }
  ~address_list() {
    if (first_ != nullptr) freeaddrinfo(first_);
  }
  address_list(const address_list&) = delete;
  address_list& operator=(const address_list&) = delete;
  const addrinfo* first() const { return first_; }

 private:
  addrinfo* first_ = nullptr;
};

// Waits until the socket can be written, or for timeout_ms; false on an error.
bool wait_writable(SOCKET socket, DWORD timeout_ms, bool& ready) {
  fd_set writable, failed;
  FD_ZERO(&writable);
  FD_ZERO(&failed);
  FD_SET(socket, &writable);
  FD_SET(socket, &failed);
  timeval timeout{static_cast<long>(timeout_ms / 1000),
                  static_cast<long>(timeout_ms % 1000) * 1000};
  int result = select(/*ignored=*/0, nullptr, &writable, &failed, &timeout);
  if (result == SOCKET_ERROR || FD_ISSET(socket, &failed)) return false;
  ready = FD_ISSET(socket, &writable) != 0;
  return true;
}

}  // namespace

syslog_clock current_syslog_clock() {
  FILETIME utc, local;
  GetSystemTimeAsFileTime(&utc);
  FileTimeToLocalFileTime(&utc, &local);
  auto ticks = [](const FILETIME& t) {
    return static_cast<long long>((ULONGLONG{t.dwHighDateTime} << 32) | t.dwLowDateTime);
  };
  SYSTEMTIME fields;
  FileTimeToSystemTime(&local, &fields);
  syslog_clock now;
  now.local = {fields.wYear,   fields.wMonth,  fields.wDay,         fields.wHour,
               fields.wMinute, fields.wSecond, fields.wMilliseconds};
  // 100-ns ticks to minutes, rounded: the offset is a whole number of minutes.
  long long difference = ticks(local) - ticks(utc);
  now.utc_offset_minutes =
      static_cast<int>((difference + (difference < 0 ? -300000000 : 300000000)) / 600000000);
  return now;
}

syslog_sender::syslog_sender(const forward_target& target, std::size_t queue_capacity, int facility,
                             const syslog_origin& viewer)
    : target_(target), facility_(facility), viewer_(viewer), queue_(queue_capacity) {
  InitializeCriticalSection(&lock_);
  wake_ = CreateEventW(/*security=*/nullptr, /*manual_reset=*/FALSE, FALSE, nullptr);
  stop_ = CreateEventW(/*security=*/nullptr, /*manual_reset=*/TRUE, FALSE, nullptr);
}

syslog_sender::~syslog_sender() {
  finish(0);
  if (wake_ != nullptr) CloseHandle(wake_);
  if (stop_ != nullptr) CloseHandle(stop_);
  DeleteCriticalSection(&lock_);
}

bool syslog_sender::start() {
  if (wake_ == nullptr || stop_ == nullptr) return false;
  thread_ = CreateThread(/*security=*/nullptr, /*stack=*/0, thread_main, this, 0, nullptr);
  return thread_ != nullptr;
}

void syslog_sender::send(std::string message) {
  bool wake = false;
  {
    held_lock held(lock_);
    queue_.push(std::move(message));
    wake = idle_;
    idle_ = false;
  }
  // Setting an event costs a round trip to the system (the Wine server):
  // only a thread that waits needs it.
  if (wake) SetEvent(wake_);
}

void syslog_sender::finish(DWORD idle_milliseconds) {
  if (thread_ == nullptr) return;
  {
    held_lock held(lock_);
    stopping_ = true;
    idle_milliseconds_ = idle_milliseconds;
    idle_deadline_ = GetTickCount64() + idle_milliseconds;
  }
  SetEvent(stop_);
  SetEvent(wake_);
  WaitForSingleObject(thread_, INFINITE);
  CloseHandle(thread_);
  thread_ = nullptr;
}

forward_counts syslog_sender::counts() {
  held_lock held(lock_);
  forward_counts counts = counts_;
  counts.dropped = queue_.total_losses().dropped;
  counts.unconfirmed = queue_.total_losses().unconfirmed;
  return counts;
}

DWORD WINAPI syslog_sender::thread_main(void* self) {
  static_cast<syslog_sender*>(self)->run();
  return 0;
}

// True once finish() was called and the collector took nothing for its idle time.
bool syslog_sender::giving_up() {
  held_lock held(lock_);
  return stopping_ && GetTickCount64() >= idle_deadline_;
}

// Waits before the next attempt; once finish() was called, briefly, so that
// a collector back in time still gets what waits.
void syslog_sender::pause(DWORD milliseconds) {
  if (WaitForSingleObject(stop_, milliseconds) == WAIT_OBJECT_0)
    Sleep(milliseconds < poll_ms ? milliseconds : poll_ms);
}

// Strings arrive one at a time: a moment's wait after each batch lets the
// next one gather, which saves the system calls (under Wine each a server
// round trip, shared with the programs being watched) of many small sends.
void syslog_sender::linger() {
  {
    held_lock held(lock_);
    if (stopping_ || queue_.size() >= linger_enough) return;
  }
  WaitForSingleObject(stop_, linger_ms);
}

// Waits for a message or a drop to report; false when the thread should end.
bool syslog_sender::wait_for_work() {
  for (;;) {
    {
      held_lock held(lock_);
      bool work = !queue_.empty() || queue_.has_unreported();
      if (stopping_ && (!work || GetTickCount64() >= idle_deadline_)) {
        // What cannot go out any more is lost; a drop notice with it.
        queue_.count_dropped(queue_.size());
        std::vector<std::string> none;
        queue_.take(none, SIZE_MAX);
        return false;
      }
      idle_ = !work;
      if (work) return true;
    }
    // While idle, a connection is watched, so that its break is seen when it happens.
    bool watching = socket_ != INVALID_SOCKET && target_.transport == forward_transport::tcp;
    if (WaitForSingleObject(wake_, watching ? poll_ms : INFINITE) == WAIT_TIMEOUT &&
        !connection_alive())
      connection_broke();
  }
}

void syslog_sender::run() {
  while (wait_for_work()) {
    if (socket_ == INVALID_SOCKET && !connect_socket()) {
      pause(back_off_.next_milliseconds());
      continue;
    }
    bool linked = false;
    if (target_.transport == forward_transport::tcp) {
      // A collector that went away shows as a closed connection before the
      // next write would vanish into it.
      if (!connection_alive()) {
        connection_broke();
        continue;
      }
      linked = send_tcp_batch();
    } else {
      linked = send_udp_batch();
    }
    if (linked) linger();
    if (!linked) {
      if (target_.transport == forward_transport::tcp) connection_broke();
      close_socket();
      pause(back_off_.next_milliseconds());
    }
  }
  close_socket();
}

bool syslog_sender::connect_socket() {
  address_list addresses(target_);
  int type = target_.transport == forward_transport::tcp ? SOCK_STREAM : SOCK_DGRAM;
  for (const addrinfo* at = addresses.first(); at != nullptr; at = at->ai_next) {
    SOCKET s = socket(at->ai_family, type, at->ai_protocol);
    if (s == INVALID_SOCKET) continue;
    u_long non_blocking = 1;
    ioctlsocket(s, FIONBIO, &non_blocking);
    bool connected = connect(s, at->ai_addr, static_cast<int>(at->ai_addrlen)) == 0;
    if (!connected && WSAGetLastError() == WSAEWOULDBLOCK) {
      bool ready = false;
      int error = 0, length = sizeof error;
      connected =
          wait_writable(s, connect_timeout_ms, ready) && ready &&
          getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) == 0 &&
          error == 0;
    }
    if (!connected) {
      closesocket(s);
      continue;
    }
    if (type == SOCK_STREAM) {
      BOOL no_delay = TRUE;
      setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&no_delay),
                 sizeof no_delay);
      held_lock held(lock_);
      if (ever_connected_) ++counts_.reconnects;
      ever_connected_ = true;
    }
    socket_ = s;
    back_off_.reset();
    return true;
  }
  return false;
}

void syslog_sender::close_socket() {
  if (socket_ != INVALID_SOCKET) closesocket(socket_);
  socket_ = INVALID_SOCKET;
  written_.clear();
}

// TCP has no receipts: what a collector read but had not yet kept when it
// ended, and what still waited in its system's buffers, is lost without a
// sign. The messages written in the moment before the break was seen are
// counted as unconfirmed.
void syslog_sender::connection_broke() {
  ULONGLONG now = GetTickCount64();
  std::uint64_t recent = 0;
  for (const written_batch& batch : written_) {
    if (now - batch.tick <= unconfirmed_window_ms) recent += batch.messages;
  }
  {
    held_lock held(lock_);
    queue_.count_unconfirmed(recent);
  }
  close_socket();
}

bool syslog_sender::connection_alive() {
  char byte;
  for (;;) {
    int got = recv(socket_, &byte, 1, MSG_PEEK);
    if (got == 0) return false;  // the collector closed its end
    if (got == SOCKET_ERROR) return WSAGetLastError() == WSAEWOULDBLOCK;
    // A collector has nothing to say; what it sends anyway is read and ignored.
    char ignored[512];
    if (recv(socket_, ignored, sizeof ignored, 0) <= 0) return false;
  }
}

// Sends bytes from done on; done tells how far it got. False on a broken
// connection, or when giving up at the end.
bool syslog_sender::send_all(const std::string& bytes, std::size_t& done) {
  while (done < bytes.size()) {
    std::size_t left = bytes.size() - done;
    int chunk = static_cast<int>(left > (1u << 20) ? (1u << 20) : left);
    int sent = ::send(socket_, bytes.data() + done, chunk, 0);
    if (sent > 0) {
      done += static_cast<std::size_t>(sent);
      held_lock held(lock_);
      if (stopping_) idle_deadline_ = GetTickCount64() + idle_milliseconds_;
      continue;
    }
    if (sent == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) {
      // A slow collector: wait here, while the queue takes what arrives.
      bool ready = false;
      if (!wait_writable(socket_, poll_ms, ready)) return false;
      if (!ready && giving_up()) return false;
      continue;
    }
    return false;
  }
  return true;
}

void syslog_sender::take_batch(loss_counts& unreported) {
  held_lock held(lock_);
  unreported = queue_.take_unreported();
  queue_.take(batch_, batch_bytes);
}

bool syslog_sender::send_tcp_batch() {
  loss_counts unreported;
  take_batch(unreported);
  bytes_.clear();
  std::size_t notice_end = 0;
  if (unreported.dropped != 0 || unreported.unconfirmed != 0) {
    append_octet_counted(bytes_, drop_notice(unreported.dropped, unreported.unconfirmed, facility_,
                                             viewer_, current_syslog_clock()));
    notice_end = bytes_.size();
  }
  std::vector<std::size_t> ends;  // where each message's frame ends
  ends.reserve(batch_.size());
  for (const std::string& message : batch_) {
    append_octet_counted(bytes_, message);
    ends.push_back(bytes_.size());
  }
  std::size_t done = 0;
  bool whole = send_all(bytes_, done);
  // Frames handed over whole count as sent; one cut in its middle is lost;
  // the rest waits for the next connection.
  std::size_t sent = 0;
  while (sent < ends.size() && ends[sent] <= done) ++sent;
  std::size_t cut = sent < ends.size() && done > (sent == 0 ? notice_end : ends[sent - 1]) ? 1 : 0;
  if (sent != 0) {
    ULONGLONG now = GetTickCount64();
    while (!written_.empty() && now - written_.front().tick > unconfirmed_window_ms)
      written_.pop_front();
    written_.push_back({now, sent});
  }
  {
    held_lock held(lock_);
    counts_.sent += sent;
    if (done < notice_end) queue_.restore_unreported(unreported);
    if (cut != 0) queue_.count_dropped(1);
    queue_.put_back(batch_, sent + cut);
  }
  batch_.clear();
  return whole;
}

bool syslog_sender::send_udp_batch() {
  loss_counts unreported;
  take_batch(unreported);
  if (unreported.dropped != 0 || unreported.unconfirmed != 0) {
    std::string notice = drop_notice(unreported.dropped, unreported.unconfirmed, facility_, viewer_,
                                     current_syslog_clock());
    if (::send(socket_, notice.data(), static_cast<int>(notice.size()), 0) == SOCKET_ERROR) {
      held_lock held(lock_);
      queue_.restore_unreported(unreported);
      queue_.put_back(batch_, 0);
      return false;
    }
  }
  std::uint64_t sent = 0, refused = 0;
  for (const std::string& message : batch_) {
    std::string_view datagram = datagram_of(message);
    // A refusal is the report of an earlier datagram that found no
    // collector; this one is not sent, and counts as lost.
    if (::send(socket_, datagram.data(), static_cast<int>(datagram.size()), 0) == SOCKET_ERROR)
      ++refused;
    else
      ++sent;
  }
  batch_.clear();
  held_lock held(lock_);
  counts_.sent += sent;
  queue_.count_dropped(refused);
  return true;
}

}  // namespace quorrel_view
