// The state file of --state and the settling of strings read.
#include "sources/files/follow_state.h"

namespace quorrel_view {
namespace {

constexpr std::string_view first_line = "quorrel-view state 1";

bool read_number(std::string_view& text, std::uint64_t& value) {
  std::size_t digits = 0;
  value = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
    if (digits == 19) return false;
    value = value * 10 + static_cast<std::uint64_t>(text[digits] - '0');
    ++digits;
  }
  if (digits == 0 || digits == text.size() || text[digits] != ' ') return false;
  text.remove_prefix(digits + 1);
  return true;
}

}  // namespace

std::string state_text(const follow_positions& positions) {
  std::string text(first_line);
  text += '\n';
  for (const auto& entry : positions) {
    text += std::to_string(entry.second.settled) + ' ' + std::to_string(entry.second.handed) +
            ' ' + entry.first + '\n';
  }
  return text;
}

bool read_state_text(std::string_view text, follow_positions& positions) {
  positions.clear();
  if (text.substr(0, first_line.size()) != first_line ||
      text.substr(first_line.size(), 1) != "\n")
    return false;
  text.remove_prefix(first_line.size() + 1);
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    if (end == std::string_view::npos) break;  // a line cut short is no entry
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    file_position position;
    if (!read_number(line, position.settled) || !read_number(line, position.handed) ||
        line.empty() || line.find_first_of("\\/") != std::string_view::npos)
      continue;
    if (position.handed < position.settled) position.handed = position.settled;
    positions[std::string(line)] = position;
  }
  return true;
}

void settle_tracker::started(const std::string& file, std::uint64_t offset) {
  positions_[file] = {offset, offset};
  generation_[file] = ++next_generation_;
}

void settle_tracker::forgotten(const std::string& file) {
  positions_.erase(file);
  generation_.erase(file);
}

void settle_tracker::read(const std::string& file, std::uint64_t end, bool forwarded) {
  auto position = positions_.find(file);
  if (position == positions_.end()) return;
  if (forwarded) ++forwarded_;
  std::uint64_t generation = generation_[file];
  if (!pending_.empty() && pending_.back().file == file &&
      pending_.back().generation == generation && pending_.back().needs == forwarded_) {
    pending_.back().end = end;  // settles with the string before it
  } else {
    pending_.push_back({file, generation, end, forwarded_});
  }
  settle(settled_);
}

void settle_tracker::will_hand(const std::string& file, std::uint64_t end) {
  auto position = positions_.find(file);
  if (position != positions_.end() && end > position->second.handed) position->second.handed = end;
}

void settle_tracker::settle(std::uint64_t n) {
  if (n > settled_) settled_ = n;
  while (!pending_.empty() && pending_.front().needs <= settled_) {
    const pending& front = pending_.front();
    auto position = positions_.find(front.file);
    if (position != positions_.end() && generation_[front.file] == front.generation) {
      position->second.settled = front.end;
      if (position->second.handed < front.end) position->second.handed = front.end;
    }
    pending_.pop_front();
  }
}

}  // namespace quorrel_view
