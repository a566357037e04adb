// --state: where following goes on after a restart, so that forwarding sends
// no line twice and misses none.
//
// For each file the state keeps two offsets. "settled": every string before
// it was handled: shown, filtered out, or taken by every collector (sent, or
// counted as lost). "handed": every string before it was handed to the
// collectors. The viewer writes the state before it hands strings on, so
// after a kill the strings between the two offsets are the only ones that a
// collector may hold already: a restarted viewer sends them again and
// counts them, and sends every later string once.
//
// The file, UTF-8 with LF endings:
//   quorrel-view state 1
//   <settled> <handed> <file name>
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>

namespace quorrel_view {

struct file_position {
  std::uint64_t settled = 0;
  std::uint64_t handed = 0;
};
using follow_positions = std::map<std::string, file_position>;

// The text of the state file.
std::string state_text(const follow_positions& positions);

// Reads a state file's text; false (and positions empty) when it is not one.
// Names that a folder cannot hold (empty, with '\' or '/') are left out.
bool read_state_text(std::string_view text, follow_positions& positions);

// Which strings read are settled, as forwarding reports progress.
class settle_tracker {
 public:
  // A file is followed from offset (anew: truncated or replaced files too).
  void started(const std::string& file, std::uint64_t offset);
  // A file is no longer followed.
  void forgotten(const std::string& file);
  // A string of file that ends at end was read; forwarded: it was handed to
  // the collectors as the string numbered forwarded_count() (from 1).
  void read(const std::string& file, std::uint64_t end, bool forwarded);
  // Strings of file up to end are about to be read and may be handed on.
  void will_hand(const std::string& file, std::uint64_t end);
  // The first n strings forwarded are settled.
  void settle(std::uint64_t n);

  std::uint64_t forwarded_count() const { return forwarded_; }
  const follow_positions& positions() const { return positions_; }

 private:
  struct pending {
    std::string file;
    std::uint64_t generation;
    std::uint64_t end;
    std::uint64_t needs;  // settled once this many forwarded strings are
  };
  follow_positions positions_;
  std::map<std::string, std::uint64_t> generation_;
  std::deque<pending> pending_;
  std::uint64_t forwarded_ = 0;
  std::uint64_t settled_ = 0;
  std::uint64_t next_generation_ = 0;
};

}  // namespace quorrel_view
