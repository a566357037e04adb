// Many threads asking for the same new names at once.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "loaded_library.h"
#include "loggers/logger_registry.h"
#include "quorrel.h"
#include "registry_invariants.h"

namespace quorrel::unit {
namespace {

using logger_registry_threads = loaded_library;

TEST_F(logger_registry_threads, the_same_new_name_gives_every_thread_the_same_logger) {
  constexpr int threads = 8;
  std::vector<std::string> names;
  // The short names repeat, 4 different ones among 20, and are also ancestors of the long ones, so
  // a name may be asked for directly while another thread makes it on the way. In all 41 loggers
  // result: 'deep', five levels for each of 4 branches, and 20 leaves.
  for (int i = 0; i < 20; ++i) {
    names.push_back("deep." + std::to_string(i % 4) + ".c.d.e.f." + std::to_string(i));
    names.push_back("deep." + std::to_string(i % 4) + ".c");
  }
  // Every name with its ancestors: what the registry must hold in the end.
  std::set<std::string> expected;
  for (const auto& name : names)
    for (std::size_t dot = 0; (dot = name.find('.', dot + 1)) != std::string::npos;)
      expected.insert(name.substr(0, dot));
  expected.insert(names.begin(), names.end());

  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    reload();
    // Sized before the threads start; each then writes only to its own row, so the results need no
    // lock.
    std::vector<std::vector<logger*>> got(threads, std::vector<logger*>(names.size()));
    std::atomic<int> waiting{threads};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
      pool.emplace_back([&, t] {
        // No thread goes on until all have arrived, so that their requests overlap.
        waiting.fetch_sub(1);
        while (waiting.load() > 0) std::this_thread::yield();
        // Each thread walks the names from a different starting point.
        for (std::size_t k = 0; k < names.size(); ++k) {
          std::size_t i = (k + static_cast<std::size_t>(t) * 5) % names.size();
          got[t][i] = zov_get_logger(names[i].c_str());
        }
      });
    }
    for (auto& thread : pool) thread.join();

    for (std::size_t i = 0; i < names.size(); ++i) {
      // Checking the first thread's pointer is enough, as the others must equal it.
      ASSERT_NE(got[0][i], nullptr);
      for (int t = 1; t < threads; ++t) EXPECT_EQ(got[t][i], got[0][i]) << names[i];
    }
    // A name inserted twice would make the size too large.
    EXPECT_EQ(get_logger_registry().loggers.size(), expected.size());
    EXPECT_TRUE(registry_invariants_hold());
    EXPECT_EQ(tp::lock_entries_held(), 0);
  }
}

}  // namespace
}  // namespace quorrel::unit
