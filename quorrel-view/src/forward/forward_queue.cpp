// The bounded queue of messages for a collector.
#include "forward/forward_queue.h"

namespace quorrel_view {

void forward_queue::push(std::string message) {
  if (messages_.size() >= capacity_) {
    messages_.pop_front();
    count_dropped(1);
  }
  messages_.push_back(std::move(message));
}

void forward_queue::take(std::vector<std::string>& out, std::size_t max_bytes,
                         std::size_t max_count) {
  std::size_t bytes = 0, count = 0;
  while (!messages_.empty() && ((bytes < max_bytes && count < max_count) || count == 0)) {
    ++count;
    bytes += messages_.front().size();
    out.push_back(std::move(messages_.front()));
    messages_.pop_front();
  }
}

void forward_queue::put_back(std::vector<std::string>& messages, std::size_t from) {
  // Newest first, so that the oldest are the ones left out when room runs short.
  for (std::size_t i = messages.size(); i > from; --i) {
    if (messages_.size() >= capacity_) {
      count_dropped(i - from);
      break;
    }
    messages_.push_front(std::move(messages[i - 1]));
  }
  messages.clear();
}

}  // namespace quorrel_view
