// The fixture of the unit tests: a fresh load of the library for every test.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "module.h"
#include "quorrel.h"
#include "test_platform.h"

namespace quorrel::unit {

namespace tp = quorrel::test_platform;

// SetUp simulates a load on a fresh test platform; TearDown checks that no
// lock entry was left held and simulates the detach, after which every lock
// must be deleted and every allocation released again.
class loaded_library : public ::testing::Test {
 protected:
  void SetUp() override { load({}); }
  void TearDown() override { unload(); }

  // Sets what the platform tells the core before each load; nothing by default.
  virtual void prepare_platform(tp::state_t& /*s*/) {}

  // Unloads and loads again on a fresh platform, prepared by prepare_platform
  // and then by `also` (standard output, say, which is bound at load).
  void reload(const std::function<void(tp::state_t&)>& also = {}) {
    unload();
    load(also);
  }

 private:
  void load(const std::function<void(tp::state_t&)>& also) {
    tp::reset();
    prepare_platform(tp::state());
    if (also) also(tp::state());
    quorrel::on_process_attach();
  }

  static void unload() {
    EXPECT_EQ(tp::lock_entries_held(), 0) << "a lock entry was left held";
    tp::run_exit_list();
    EXPECT_EQ(tp::state().locks_alive, 0) << "a lock outlived the detach";
    EXPECT_EQ(tp::state().blocks_alive, 0) << "an allocation outlived the detach";
  }
};

// A threshold as zov_get_logger_level stores it; 12345 shows a store that never came.
inline int read_threshold(logger* target, int output) {
  int value = 12345;
  zov_get_logger_level(target, output, &value);
  return value;
}

inline void set_all_thresholds(logger* target, int threshold) {
  for (int output : {ZOV_OUTPUT_DEBUGGER, ZOV_OUTPUT_CONSOLE, ZOV_OUTPUT_FILE})
    zov_set_logger_level(target, output, threshold);
}

}  // namespace quorrel::unit
