// What the fuzz targets share: a reader of the input's bytes, a fresh simulated
// load of the library for each input, and a check that stops the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "module.h"
#include "test_platform.h"

namespace quorrel::fuzz {

namespace tp = quorrel::test_platform;

// A broken expectation: say which, and end the run so that libFuzzer keeps the input.
inline void require(bool holds, const std::string& what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
  std::abort();
}

// Reads the input from the front; past its end every read gives 0.
class byte_reader {
 public:
  byte_reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool empty() const { return at_ == size_; }
  std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::uint16_t u16() { return static_cast<std::uint16_t>(byte() | byte() << 8); }
  std::uint32_t u32() { return u16() | static_cast<std::uint32_t>(u16()) << 16; }
  std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
  std::uint64_t u64() { return u32() | static_cast<std::uint64_t>(u32()) << 32; }

  // The bytes up to the next NUL or the end; the NUL is consumed.
  std::string until_nul() {
    std::string out;
    while (at_ < size_ && data_[at_] != 0) out += static_cast<char>(data_[at_++]);
    if (at_ < size_) ++at_;
    return out;
  }

  // One of the values, chosen by the next byte.
  template <class T, std::size_t N>
  T pick(const T (&values)[N]) {
    return values[byte() % N];
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// Levels and thresholds worth trying: the named levels, their neighbours and
// the ends of the signed range; "raw" takes any 32-bit value from the input.
inline std::int32_t take_level(byte_reader& in) {
  constexpr std::int32_t values[] = {1, 2, 3, 4, 5, 0, -1, 6, INT32_MAX, INT32_MIN, 4, 5};
  std::uint8_t choice = in.byte();
  if (choice == 0xff) return in.i32();
  return values[choice % (sizeof values / sizeof values[0])];
}

// A fresh load of the library on a fresh test platform, as the loader gives
// one: prepare sets what the platform tells the core at load. The detach runs
// the exit-time list and checks that no lock entry was held, and that no lock
// and no block outlive it.
class simulated_load {
 public:
  template <class Prepare>
  explicit simulated_load(Prepare&& prepare) {
    tp::reset();
    prepare(tp::state());
    quorrel::on_process_attach();
  }
  ~simulated_load() { detach(); }
  simulated_load(const simulated_load&) = delete;
  simulated_load& operator=(const simulated_load&) = delete;

  void detach() {
    if (detached_) return;
    detached_ = true;
    require(tp::lock_entries_held() == 0, "a lock entry was left held");
    tp::run_exit_list();
    require(tp::state().locks_alive == 0, "a lock outlived the detach");
    require(tp::state().blocks_alive == 0, "an allocation outlived the detach");
  }

 private:
  bool detached_ = false;
};

}  // namespace quorrel::fuzz
