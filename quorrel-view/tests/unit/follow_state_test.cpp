// The state file and the settling of strings read.
#include <gtest/gtest.h>

#include "sources/files/follow_state.h"

namespace quorrel_view {
namespace {

TEST(follow_state, text_round_trip_and_damaged_files) {
  follow_positions positions = {{"app_20240105_130700.log", {10, 40}}, {"a b.log", {0, 0}}};
  follow_positions read;
  ASSERT_TRUE(read_state_text(state_text(positions), read));
  EXPECT_EQ(read.size(), 2u);
  EXPECT_EQ(read["app_20240105_130700.log"].settled, 10u);
  EXPECT_EQ(read["app_20240105_130700.log"].handed, 40u);
  EXPECT_EQ(read.count("a b.log"), 1u);

  EXPECT_FALSE(read_state_text("something else\n", read));
  // Bad entries are left out, the rest kept; a last line cut short is none.
  ASSERT_TRUE(read_state_text("quorrel-view state 1\n1 2 good.log\nx 2 bad.log\n"
                              "1 2 ..\\up.log\n9 1 low.log\n3 4 cut",
                              read));
  EXPECT_EQ(read.size(), 2u);
  EXPECT_EQ(read["good.log"].handed, 2u);
  EXPECT_EQ(read["low.log"].handed, 9u);  // never below settled
}

TEST(follow_state, settles_in_forwarding_order_across_files_and_restarts) {
  settle_tracker tracker;
  tracker.started("a", 0);
  tracker.started("b", 5);
  tracker.will_hand("a", 30);
  tracker.read("a", 10, true);   // forwarded 1
  tracker.read("a", 20, false);  // filtered out: settles with 1
  tracker.read("b", 15, true);   // forwarded 2
  tracker.read("a", 30, true);   // forwarded 3
  EXPECT_EQ(tracker.positions().at("a").settled, 0u);
  EXPECT_EQ(tracker.positions().at("a").handed, 30u);
  tracker.settle(1);
  EXPECT_EQ(tracker.positions().at("a").settled, 20u);
  EXPECT_EQ(tracker.positions().at("b").settled, 5u);
  // a truncated: what was pending of its old text no longer counts.
  tracker.started("a", 0);
  tracker.settle(3);
  EXPECT_EQ(tracker.positions().at("a").settled, 0u);
  EXPECT_EQ(tracker.positions().at("b").settled, 15u);
  tracker.forgotten("b");
  EXPECT_EQ(tracker.positions().count("b"), 0u);
  // Nothing forwarded: settled at once.
  tracker.read("a", 7, false);
  EXPECT_EQ(tracker.positions().at("a").settled, 7u);
}

}  // namespace
}  // namespace quorrel_view
