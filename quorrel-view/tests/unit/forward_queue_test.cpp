// The queue of one collector: bounded, the oldest dropped and counted,
// strings taken in batches and put back in order when a send breaks.
#include "forward/forward_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorrel_view {
namespace {

// Checks how a forward_queue bounds its memory and accounts for losses, and how back_off spaces
// retries. The tests fill a small queue, take batches or put them back, and compare both the
// strings left and the loss counts. take_all empties the queue by taking with no practical size
// limit, so it also shows the order in which strings would be sent.
std::vector<std::string> take_all(forward_queue& queue) {
  std::vector<std::string> all;
  queue.take(all, SIZE_MAX);
  return all;
}

TEST(forward_queue, a_full_queue_drops_the_oldest_and_counts_until_reported) {
  forward_queue queue(3);
  for (const char* m : {"1", "2", "3", "4", "5"}) queue.push(m);
  EXPECT_EQ(queue.size(), 3u);
  EXPECT_EQ(queue.total_dropped(), 2u);
  // Unconfirmed strings are counted apart from dropped ones and take no room in the queue.
  queue.count_unconfirmed(7);
  loss_counts first = queue.take_unreported();
  EXPECT_EQ(first.dropped, 2u);
  EXPECT_EQ(first.unconfirmed, 7u);
  EXPECT_FALSE(queue.has_unreported());
  // Restored counts must add up with later losses: the queue is still full, so pushing "6" drops
  // "3", and 2 restored plus 1 new gives 3. The totals count each loss once, however often it is
  // handed out and restored.
  queue.restore_unreported(first);  // the notice did not go out
  queue.push("6");
  loss_counts second = queue.take_unreported();
  EXPECT_EQ(second.dropped, 3u);
  EXPECT_EQ(second.unconfirmed, 7u);
  EXPECT_EQ(queue.total_losses().dropped, 3u);
  EXPECT_EQ(queue.total_losses().unconfirmed, 7u);
  EXPECT_EQ(take_all(queue), (std::vector<std::string>{"4", "5", "6"}));
}

TEST(forward_queue, batches_hold_at_least_one_message_and_stop_past_the_size) {
  const struct {
    std::size_t max_bytes;
    std::vector<std::string> first_batch;
  } cases[] = {
      {1, {"aaaa"}},  // one message even when it alone is larger
      {4, {"aaaa"}},
      {5, {"aaaa", "bb"}},  // the batch may end past the size
      {100, {"aaaa", "bb", "c"}},
  };
  for (const auto& c : cases) {
    forward_queue queue(10);
    for (const char* m : {"aaaa", "bb", "c"}) queue.push(m);
    std::vector<std::string> batch;
    // The size is checked before a string is added: with a limit of 5, "aaaa" leaves 4 bytes, so
    // "bb" still goes in and the batch ends at 6. With 4 the limit is already reached.
    queue.take(batch, c.max_bytes);
    EXPECT_EQ(batch, c.first_batch) << c.max_bytes;
    EXPECT_EQ(queue.size(), 3 - batch.size());
  }
  forward_queue empty(2);
  std::vector<std::string> batch;
  empty.take(batch, 100);
  EXPECT_TRUE(batch.empty());
}

TEST(forward_queue, unsent_messages_go_back_in_front_as_far_as_room_goes) {
  const struct {
    const char* what;
    std::size_t capacity;
    std::size_t pushed_meanwhile;
    std::vector<std::string> left;
    std::uint64_t dropped;
  } cases[] = {
      {"room for all", 10, 1, {"2", "3", "4", "new1"}, 0},
      {"room for one: the oldest unsent go", 3, 2, {"4", "new1", "new2"}, 2},
      {"no room: all unsent go", 2, 2, {"new1", "new2"}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    forward_queue queue(c.capacity);
    std::vector<std::string> batch = {"1", "2", "3", "4"};  // "1" was sent
    for (std::size_t i = 1; i <= c.pushed_meanwhile; ++i) queue.push("new" + std::to_string(i));
    // The second argument is how many strings at the front of the batch were sent; these are
    // neither put back nor counted as dropped. With capacity 3 and two new strings there is one
    // place, so "4" returns while "2" and "3" are dropped.
    queue.put_back(batch, 1);
    EXPECT_TRUE(batch.empty());
    EXPECT_EQ(take_all(queue), c.left);
    EXPECT_EQ(queue.total_dropped(), c.dropped);
    EXPECT_EQ(queue.take_unreported().dropped, c.dropped);
  }
}

TEST(forward_queue, back_off_doubles_to_five_seconds_and_starts_again) {
  back_off wait;
  std::vector<std::uint32_t> waits;
  for (int i = 0; i < 9; ++i) waits.push_back(wait.next_milliseconds());
  // Doubling 3200 would give 6400, so the wait is held at 5000 from there on.
  EXPECT_EQ(waits, (std::vector<std::uint32_t>{100, 200, 400, 800, 1600, 3200, 5000, 5000, 5000}));
  wait.reset();
  EXPECT_EQ(wait.next_milliseconds(), 100u);
}

}  // namespace
}  // namespace quorrel_view
