// The sending thread of one collector: connect, send in batches, reconnect.
#include "forward/win32/syslog_sender.h"

#include <ws2tcpip.h>


namespace quorrel_view {
namespace {

// Messages go out in batches of about this many bytes: few system calls.
constexpr std::size_t batch_bytes = 64 * 1024;
constexpr DWORD connect_timeout_ms = 3000;
constexpr DWORD poll_ms = 200;
// After a batch, the sender waits this long unless this many messages wait
// (or a quarter of the queue, when that is fewer: the rest is room for the
// strings that come while the thread is woken).
constexpr DWORD linger_ms = 10;
constexpr std::size_t linger_enough = 256;
// Messages written this shortly before a connection was seen broken are
// unconfirmed, and so are those that the system's buffers may still have
// held: the send buffer, set to this size (which Linux, under Wine, doubles),
// and the collector's receive buffer, taken to hold this much at most.
constexpr ULONGLONG unconfirmed_window_ms = 1000;
constexpr int tcp_send_buffer = 256 * 1024;
constexpr std::uint64_t collector_buffer = 1024 * 1024;
// A datagram to a name of several addresses waits this long for a refusal
// before the rest follow it there.
constexpr DWORD udp_refusal_ms = 100;
// The first datagrams on an address are kept, to go elsewhere when it
// refuses: the refusal may come a send late (Wine's sends go out later).
constexpr std::uint64_t kept_datagrams = 4;
// A connection that lasted this long ends the back-off.
constexpr ULONGLONG steady_connection_ms = 1000;
// What is read from a collector in one go, so that one that never stops
// talking cannot keep the thread from sending.
constexpr int read_budget = 64 * 1024;
// RELP: messages in flight at most, and how long an answer to "open" or
// "close" may take.
constexpr std::size_t relp_window = 512;
constexpr DWORD relp_answer_ms = 3000;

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
    hints.ai_socktype = target.transport == forward_transport::udp ? SOCK_DGRAM : SOCK_STREAM;
    std::string port = std::to_string(target.port);
    if (getaddrinfo(target.host.c_str(), port.c_str(), &hints, &first_) != 0) first_ = nullptr;
  }
  ~address_list() {
    if (first_ != nullptr) freeaddrinfo(first_);
  }
  address_list(const address_list&) = delete;
  address_list& operator=(const address_list&) = delete;
  const addrinfo* first() const { return first_; }
  std::size_t size() const {
    std::size_t n = 0;
    for (const addrinfo* at = first_; at != nullptr; at = at->ai_next) ++n;
    return n;
  }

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
    : target_(target),
      facility_(facility),
      viewer_(viewer),
      linger_enough_(queue_capacity / 4 < linger_enough ? (queue_capacity + 3) / 4 : linger_enough),
      queue_(queue_capacity) {
  InitializeCriticalSection(&lock_);
  wake_ = CreateEventW(/*security=*/nullptr, /*manual_reset=*/FALSE, FALSE, nullptr);
  stop_ = CreateEventW(/*security=*/nullptr, /*manual_reset=*/TRUE, FALSE, nullptr);
  if (target_.transport == forward_transport::relp) socket_event_ = WSACreateEvent();
}

syslog_sender::~syslog_sender() {
  finish(0, 0);
  if (wake_ != nullptr) CloseHandle(wake_);
  if (stop_ != nullptr) CloseHandle(stop_);
  if (socket_event_ != WSA_INVALID_EVENT) WSACloseEvent(socket_event_);
  DeleteCriticalSection(&lock_);
}

bool syslog_sender::start() {
  if (wake_ == nullptr || stop_ == nullptr) return false;
  if (target_.transport == forward_transport::relp && socket_event_ == WSA_INVALID_EVENT)
    return false;
  thread_ = CreateThread(/*security=*/nullptr, /*stack=*/0, thread_main, this, 0, nullptr);
  return thread_ != nullptr;
}

void syslog_sender::send(std::string message) {
  bool wake = false;
  {
    held_lock held(lock_);
    queue_.push(std::move(message));
    wake = idle_ || (lingering_ && queue_.size() >= linger_enough_);
    if (wake) idle_ = lingering_ = false;
  }
  // Setting an event costs a round trip to the system (the Wine server):
  // only a thread that waits needs it.
  if (wake) SetEvent(wake_);
}

void syslog_sender::begin_finish(DWORD idle_milliseconds, DWORD most_milliseconds) {
  if (thread_ == nullptr) return;
  {
    held_lock held(lock_);
    if (stopping_) return;
    ULONGLONG now = GetTickCount64();
    stopping_ = true;
    idle_milliseconds_ = idle_milliseconds;
    most_milliseconds_ = most_milliseconds;
    idle_deadline_ = now + idle_milliseconds;
    end_deadline_ = now + most_milliseconds;
  }
  SetEvent(stop_);
  SetEvent(wake_);
}

bool syslog_sender::wait_finished() {
  if (thread_ == nullptr) return true;
  // Every wait of the thread ends by the deadline, but for a name being
  // resolved, which the system may take its time over.
  if (WaitForSingleObject(thread_, most_milliseconds_ + connect_timeout_ms + 2000) !=
      WAIT_OBJECT_0) {
    held_lock held(lock_);
    queue_.count_dropped(queue_.size());
    std::vector<std::string> none;
    queue_.take(none, SIZE_MAX);
    return false;
  }
  CloseHandle(thread_);
  thread_ = nullptr;
  return true;
}

void syslog_sender::abandon() {
  {
    held_lock held(lock_);
    abandoned_ = true;
  }
  SetEvent(stop_);
  SetEvent(wake_);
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

// True once finish() was called and the collector took nothing for its
// idle time, or the end came in any case.
bool syslog_sender::giving_up() {
  held_lock held(lock_);
  ULONGLONG now = GetTickCount64();
  return stopping_ && (abandoned_ || now >= idle_deadline_ || now >= end_deadline_);
}

// The collector took something: while stopping, it gets more time.
void syslog_sender::collector_taking() {
  held_lock held(lock_);
  if (stopping_) idle_deadline_ = GetTickCount64() + idle_milliseconds_;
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
// A queue filling meanwhile ends the wait.
void syslog_sender::linger() {
  {
    held_lock held(lock_);
    if (stopping_ || queue_.size() >= linger_enough_) return;
    lingering_ = true;
  }
  HANDLE events[] = {stop_, wake_};
  WaitForMultipleObjects(2, events, /*all=*/FALSE, linger_ms);
  held_lock held(lock_);
  lingering_ = false;
}

// Waits for a message or a drop to report; false when the thread should end.
bool syslog_sender::wait_for_work() {
  for (;;) {
    {
      held_lock held(lock_);
      bool work = !queue_.empty() || queue_.has_unreported();
      ULONGLONG now = GetTickCount64();
      if (stopping_ &&
          (!work || abandoned_ || now >= idle_deadline_ || now >= end_deadline_)) {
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
  // Connected before the first string comes: a small queue has no room for
  // the strings that would wait for the connection.
  bool first = true;
  while (first || wait_for_work()) {
    bool eager = first;
    first = false;
    if (socket_ == INVALID_SOCKET) {
      ULONGLONG now = GetTickCount64();
      if (now < next_attempt_) pause(static_cast<DWORD>(next_attempt_ - now));
      if (!connect_socket()) {
        next_attempt_ = GetTickCount64() + back_off_.next_milliseconds();
        continue;
      }
    }
    if (eager && target_.transport != forward_transport::relp) continue;
    bool linked = false;
    switch (target_.transport) {
      case forward_transport::relp:
        if (relp_session() == session_end::finished) {
          close_socket();
          return;
        }
        break;
      case forward_transport::tcp:
        // A collector that went away shows as a closed connection before the
        // next write would vanish into it.
        linked = connection_alive() && send_tcp_batch();
        break;
      case forward_transport::udp:
        linked = send_udp_batch();
        break;
    }
    if (linked)
      linger();
    else
      connection_broke();
  }
  close_socket();
}

bool syslog_sender::connect_socket() {
  address_list addresses(target_);
  std::size_t count = addresses.size();
  int type = target_.transport == forward_transport::udp ? SOCK_DGRAM : SOCK_STREAM;
  // From the address after one that refused datagrams, round to the start.
  const addrinfo* at = addresses.first();
  std::size_t first = count == 0 ? 0 : next_address_ % count;
  for (std::size_t i = 0; i < first; ++i) at = at->ai_next;
  for (std::size_t tried = 0; tried < count; ++tried) {
    std::size_t index = (first + tried) % count;
    if (at == nullptr) at = addresses.first();
    const addrinfo* address = at;
    at = at->ai_next;
    SOCKET s = socket(address->ai_family, type, address->ai_protocol);
    if (s == INVALID_SOCKET) continue;
    u_long non_blocking = 1;
    ioctlsocket(s, FIONBIO, &non_blocking);
    if (target_.transport == forward_transport::tcp) {
      // A fixed send buffer: what it may hold when a connection breaks is known.
      int size = tcp_send_buffer;
      setsockopt(s, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&size), sizeof size);
    }
    bool connected = connect(s, address->ai_addr, static_cast<int>(address->ai_addrlen)) == 0;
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
      int size = 0, length = sizeof size;
      if (getsockopt(s, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<char*>(&size), &length) != 0 ||
          size < tcp_send_buffer)
        size = tcp_send_buffer;
      in_transit_bytes_ = 2 * static_cast<std::uint64_t>(size) + collector_buffer;
      held_lock held(lock_);
      if (ever_connected_) ++counts_.reconnects;
      ever_connected_ = true;
    }
    socket_ = s;
    next_address_ = index;
    datagrams_sent_ = 0;
    first_datagrams_.clear();
    other_addresses_ = count > 1;
    connected_at_ = GetTickCount64();
    written_bytes_ = 0;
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
// ended, and what still waited in the buffers of either system, is lost
// without a sign. The messages written in the moment before the break was
// seen, and those that the buffers may still have held, are counted as
// unconfirmed. Over RELP, the messages not yet answered go back to the
// front of the queue, to be sent again. The next attempt waits for the
// back-off, which only a connection that lasted ends: one that a collector
// ends as soon as it takes it is tried again ever more rarely.
void syslog_sender::connection_broke() {
  ULONGLONG now = GetTickCount64();
  if (now - connected_at_ >= steady_connection_ms) back_off_.reset();
  next_attempt_ = now + back_off_.next_milliseconds();
  if (target_.transport == forward_transport::relp) {
    std::vector<std::string> again = relp_.take_unanswered();
    held_lock held(lock_);
    counts_.resent += again.size();
    queue_.put_back(again, 0);
  } else {
    std::uint64_t recent = 0;
    for (const written_batch& batch : written_) {
      if (now - batch.tick <= unconfirmed_window_ms ||
          written_bytes_ - batch.end < in_transit_bytes_)
        recent += batch.messages;
    }
    held_lock held(lock_);
    queue_.count_unconfirmed(recent);
  }
  close_socket();
}

bool syslog_sender::connection_alive() {
  char ignored[4096];
  for (int read = 0; read < read_budget; read += static_cast<int>(sizeof ignored)) {
    int got = recv(socket_, ignored, sizeof ignored, 0);
    if (got == 0) return false;  // the collector closed its end
    if (got == SOCKET_ERROR) return WSAGetLastError() == WSAEWOULDBLOCK;
    // A collector has nothing to say; what it sends anyway is read and ignored.
  }
  return true;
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
      // Over RELP only an answer shows that the collector takes messages.
      if (target_.transport != forward_transport::relp) collector_taking();
      continue;
    }
    if (sent == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) {
      // A slow collector: wait here, while the queue takes what arrives;
      // a talkative one is heard out meanwhile, so that it cannot block
      // itself and the sender both.
      bool ready = false;
      if (!wait_writable(socket_, poll_ms, ready)) return false;
      if (!ready && giving_up()) return false;
      if (!ready && target_.transport == forward_transport::tcp && !connection_alive())
        return false;
      if (!ready && target_.transport == forward_transport::relp && !read_relp_answers())
        return false;
      continue;
    }
    return false;
  }
  return true;
}

void syslog_sender::take_batch(loss_counts& unreported, std::size_t max_count) {
  held_lock held(lock_);
  unreported = queue_.take_unreported();
  queue_.take(batch_, batch_bytes, max_count);
}

bool syslog_sender::send_tcp_batch() {
  loss_counts unreported;
  take_batch(unreported, SIZE_MAX);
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
  written_bytes_ += done;
  if (sent != 0) {
    ULONGLONG now = GetTickCount64();
    while (!written_.empty() && now - written_.front().tick > unconfirmed_window_ms &&
           written_bytes_ - written_.front().end >= in_transit_bytes_)
      written_.pop_front();
    written_.push_back({now, sent, written_bytes_});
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
  take_batch(unreported, SIZE_MAX);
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
  std::size_t sent = 0;
  bool refused = false;
  for (const std::string& message : batch_) {
    std::string_view datagram = datagram_of(message);
    if (::send(socket_, datagram.data(), static_cast<int>(datagram.size()), 0) == SOCKET_ERROR) {
      refused = true;
      break;
    }
    ++sent;
    if (datagrams_sent_++ >= kept_datagrams) continue;
    first_datagrams_.push_back(message);
    // UDP has no connection to refuse: the first datagram to an address of
    // several tells, by the refusal that comes back for it when nobody
    // listens there, whether the rest should go to another.
    if (datagrams_sent_ == 1 && other_addresses_ && udp_refused(udp_refusal_ms)) {
      refused = true;
      break;
    }
  }
  held_lock held(lock_);
  counts_.sent += sent;
  if (!refused) {
    queue_.put_back(batch_, sent);
    return true;
  }
  // A refusal is the report of an earlier datagram that found no collector
  // at this address; this one and the rest go to the next address (a name
  // may have several, as "localhost" has ::1 and 127.0.0.1). Among the first
  // on this address, nobody listened there from the start: those go there
  // too. Later, the one lost counts as unconfirmed.
  ++next_address_;
  queue_.put_back(batch_, sent);
  if (datagrams_sent_ <= kept_datagrams) {
    counts_.sent -= first_datagrams_.size();
    queue_.put_back(first_datagrams_, 0);
  } else {
    queue_.count_unconfirmed(1);
  }
  return false;
}

// True when a refusal of an earlier datagram came back within milliseconds.
bool syslog_sender::udp_refused(DWORD milliseconds) {
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(socket_, &readable);
  timeval timeout{0, static_cast<long>(milliseconds) * 1000};
  // A refusal may not show as readable (Wine): the receive tells in any case.
  select(/*ignored=*/0, &readable, nullptr, nullptr, &timeout);
  char byte;
  if (recv(socket_, &byte, 1, 0) != SOCKET_ERROR) return false;
  int error = WSAGetLastError();
  return error == WSAECONNRESET || error == WSAECONNREFUSED;
}

// Waits until the collector sends something or a message is queued, for
// milliseconds at most; false when neither happened.
bool syslog_sender::wait_for_socket(DWORD milliseconds) {
  HANDLE events[] = {wake_, socket_event_};
  return WaitForMultipleObjects(2, events, /*all=*/FALSE, milliseconds) != WAIT_TIMEOUT;
}

bool syslog_sender::read_relp_answers() {
  WSAResetEvent(socket_event_);
  char buffer[4096];
  for (int read = 0; read < read_budget; read += static_cast<int>(sizeof buffer)) {
    int got = recv(socket_, buffer, sizeof buffer, 0);
    if (got == 0) return false;
    if (got == SOCKET_ERROR) return WSAGetLastError() == WSAEWOULDBLOCK;
    relp_client::answers answers = relp_.receive(buffer, static_cast<std::size_t>(got));
    if (answers.taken != 0 || answers.refused != 0 || answers.closed) collector_taking();
    {
      held_lock held(lock_);
      counts_.sent += answers.taken;
      // A message the collector will not take is lost, as if dropped.
      queue_.count_dropped(answers.refused);
    }
    if (answers.broken) return false;
  }
  // More waits: the event tells it again.
  WSASetEvent(socket_event_);
  return true;
}

bool syslog_sender::relp_open() {
  if (WSAEventSelect(socket_, socket_event_, FD_READ | FD_CLOSE) != 0) return false;
  bytes_.clear();
  relp_.open(bytes_);
  std::size_t done = 0;
  if (!send_all(bytes_, done)) return false;
  ULONGLONG deadline = GetTickCount64() + relp_answer_ms;
  while (relp_.current() == relp_client::state::opening) {
    if (GetTickCount64() >= deadline || giving_up()) return false;
    WaitForSingleObject(socket_event_, poll_ms);
    if (!read_relp_answers()) return false;
  }
  return relp_.current() == relp_client::state::open;
}

bool syslog_sender::send_relp_batch(std::size_t room) {
  loss_counts unreported;
  take_batch(unreported, room);
  bytes_.clear();
  if (unreported.dropped != 0 || unreported.unconfirmed != 0)
    relp_.send(bytes_,
               drop_notice(unreported.dropped, unreported.unconfirmed, facility_, viewer_,
                           current_syslog_clock()),
               /*notice=*/true);
  for (std::string& message : batch_) relp_.send(bytes_, std::move(message));
  batch_.clear();
  std::size_t done = 0;
  // What did not go out is in flight all the same: it is sent again.
  return send_all(bytes_, done);
}

// Ends a session whose messages were all answered; a collector that does
// not answer "close" in time is left all the same.
void syslog_sender::relp_close() {
  bytes_.clear();
  relp_.close(bytes_);
  std::size_t done = 0;
  if (!send_all(bytes_, done)) return;
  ULONGLONG deadline = GetTickCount64() + relp_answer_ms;
  while (relp_.current() == relp_client::state::closing && GetTickCount64() < deadline &&
         !giving_up()) {
    WaitForSingleObject(socket_event_, poll_ms);
    if (!read_relp_answers()) return;
  }
}

// One RELP session on the connection just made: sends what the queue holds
// as far as the window allows and reads the answers, until the connection
// breaks (the messages in flight are then sent again on the next one) or
// the end comes.
syslog_sender::session_end syslog_sender::relp_session() {
  if (!relp_open()) return session_end::broke;
  for (;;) {
    if (!read_relp_answers()) return session_end::broke;
    std::size_t room = relp_window - relp_.in_flight();
    bool queued = false, ending = false;
    {
      held_lock held(lock_);
      queued = !queue_.empty() || queue_.has_unreported();
      ULONGLONG now = GetTickCount64();
      ending = stopping_ && (abandoned_ || now >= idle_deadline_ || now >= end_deadline_);
      // Waiting with room in the window: the next message wakes the thread.
      idle_ = !queued && room != 0;
    }
    if (ending) {
      // Unanswered at the end: perhaps lost; what still waits is dropped.
      std::vector<std::string> unanswered = relp_.take_unanswered();
      held_lock held(lock_);
      queue_.count_unconfirmed(unanswered.size());
      queue_.count_dropped(queue_.size());
      std::vector<std::string> none;
      queue_.take(none, SIZE_MAX);
      return session_end::finished;
    }
    if (queued && room != 0) {
      if (!send_relp_batch(room)) return session_end::broke;
      linger();
      continue;
    }
    if (!queued && relp_.in_flight() == 0) {
      bool stopping = false;
      {
        held_lock held(lock_);
        stopping = stopping_;
      }
      if (stopping) {
        relp_close();
        return session_end::finished;
      }
    }
    wait_for_socket(poll_ms);
  }
}

}  // namespace quorrel_view
