// Lines from several threads at once, and the log_writer's simultaneous first use.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "loaded_library.h"
#include "output/log_writer.h"
#include "quorrel.h"

namespace quorrel::unit {
namespace {

// Drives the exported logging functions from several threads at once and checks what reached the
// outputs. The first test sends numbered lines through two loggers and takes the debugger's order
// as the reference for the file and standard output; the second reloads before a round and races
// eight threads for the first use of the log_writer. Both go through run_together, which joins its
// threads before it returns, so the recorded platform state is read by one thread. Standard output
// is made interactive because the first test expects one write per line.
class log_writer_threads : public loaded_library {
 protected:
  void prepare_platform(tp::state_t& s) override { s.standard_output_interactive = true; }
};

// Runs body(i) on `count` threads that start together.
template <class Body>
void run_together(int count, Body body) {
  // A start gate: a thread lowers it once, then spins until it is zero. With two threads the first
  // sees 1 and yields until the second brings it to 0.
  std::atomic<int> waiting{count};
  std::vector<std::thread> threads;
  for (int i = 0; i < count; ++i) {
    // i is copied because the loop goes on changing it. The references stay valid because the
    // threads are joined before the locals die.
    threads.emplace_back([&, i] {
      waiting.fetch_sub(1);
      while (waiting.load() > 0) std::this_thread::yield();
      body(i);
    });
  }
  for (auto& t : threads) t.join();
}

std::vector<std::string> split(const std::string& text, const std::string& end) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  // from jumps past the terminator just found, so "a\r\nb" gives "a" and then "b<unended>", while
  // text that ends in a terminator adds no last part.
  for (std::size_t at; (at = text.find(end, from)) != std::string::npos; from = at + end.size())
    parts.push_back(text.substr(from, at - from));
  if (from != text.size()) parts.push_back(text.substr(from) + "<unended>");
  return parts;
}

TEST_F(log_writer_threads, lines_arrive_whole_and_in_one_order_everywhere) {
  constexpr int writers = 2;
  constexpr int lines_each = 500;
  logger* loggers[writers];
  for (int i = 0; i < writers; ++i) {
    loggers[i] = zov_get_logger(("w" + std::to_string(i)).c_str());
    zov_set_logger_level(loggers[i], ZOV_OUTPUT_CONSOLE, 5);
    zov_set_logger_level(loggers[i], ZOV_OUTPUT_FILE, 5);
  }
  run_together(writers, [&](int i) {
    for (int n = 0; n < lines_each; ++n)
      zov_write_log(loggers[i], ZOV_INFO, "line %d of writer %d, padded to be long: %0200d", n, i, n);
  });

  auto& s = tp::state();
  std::vector<std::string> order;
  for (const auto& line : s.debugger_lines) {
    ASSERT_GE(line.size(), 2u);
    ASSERT_EQ(line.substr(line.size() - 2), "\r\n");
    order.push_back(line.substr(0, line.size() - 2));
  }
  ASSERT_EQ(order.size(), static_cast<std::size_t>(writers * lines_each));
  EXPECT_EQ(split(tp::only_file_contents(), "\r\n"), order);
  EXPECT_EQ(split(s.standard_output, "\r\r\n"), order);
  EXPECT_EQ(s.standard_output_writes, order.size());

  // Each writer's own lines keep its order, and every line is whole.
  int next[writers] = {};
  for (const auto& line : order) {
    int n = -1, i = -1;
    // %*d reads the logger's number without storing it, so a full match returns 2.
    ASSERT_EQ(std::sscanf(line.c_str(), "20240305 07:08:09 INFO [w%*d] -- line %d of writer %d", &n, &i), 2)
        << line;
    // Must hold before i indexes next.
    ASSERT_TRUE(i >= 0 && i < writers) << line;
    EXPECT_EQ(n, next[i]++);
    // For n = 37 the padding is 198 zeros and then "37".
    EXPECT_EQ(line, "20240305 07:08:09 INFO [w" + std::to_string(i) + "] -- line " +
                        std::to_string(n) + " of writer " + std::to_string(i) +
                        ", padded to be long: " + std::string(200 - std::to_string(n).size(), '0') +
                        std::to_string(n));
  }
}

TEST_F(log_writer_threads, simultaneous_first_uses_make_one_log_writer) {
  constexpr int threads = 8;
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Without a fresh load, later rounds would find the log_writer already made.
    reload();
    std::vector<log_writer*> seen(threads);
    std::vector<int> results(threads);
    run_together(threads, [&](int i) {
      // Half of them come through the exported functions that make it.
      if (i % 2 == 0)
        results[i] = zov_write_log(zov_get_logger(nullptr), ZOV_DEBUG, "m");
      else
        results[i] = zov_set_log_dir(u"E:\\logs");
      seen[i] = &get_log_writer();
    });
    for (int i = 0; i < threads; ++i) {
      EXPECT_EQ(seen[i], seen[0]);
      EXPECT_EQ(results[i], 1);
    }
    auto& list = tp::state().exit_list;
    EXPECT_EQ(std::count(list.begin(), list.end(), destroy_log_writer), 1);
    // Three teardowns from the load and one for the log_writer.
    EXPECT_EQ(list.size(), 4u);
    EXPECT_EQ(tp::state().locks_alive, 2) << "the registry's lock and one log_writer's";
    EXPECT_EQ(tp::state().debugger_lines.size(), static_cast<std::size_t>(threads / 2));
  }
}

}  // namespace
}  // namespace quorrel::unit
