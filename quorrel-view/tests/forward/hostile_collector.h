// Collectors that misbehave, on a free loopback port, for the forwarding
// tests: one that talks back without end, one that resets or closes each
// connection as soon as it takes it, one that reads slowly and then dies.
// Each runs on its own thread until it is destroyed.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace forward_test {

enum class misbehaviour {
  talks_back,       // writes 64 KB back as fast as it can, and reads all the same
  resets_at_once,   // takes a connection and resets it
  closes_at_once,   // takes a connection and closes it
  reads_slowly,     // reads 4 KB a second
};

class hostile_collector {
 public:
  explicit hostile_collector(misbehaviour what);
  ~hostile_collector();
  hostile_collector(const hostile_collector&) = delete;
  hostile_collector& operator=(const hostile_collector&) = delete;

  std::string tcp_url() const { return "tcp://127.0.0.1:" + std::to_string(port_); }
  // When each connection was taken.
  std::vector<std::chrono::steady_clock::time_point> connections() const;
  // The octet-counted messages read whole so far.
  std::size_t messages() const { return messages_; }
  // Resets every connection and stops listening, as a collector killed would.
  void die();

 private:
  void run();

  misbehaviour what_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false}, dying_{false};
  std::atomic<std::size_t> messages_{0};
  mutable std::mutex lock_;
  std::vector<std::chrono::steady_clock::time_point> connections_;
  std::thread thread_;
};

}  // namespace forward_test
