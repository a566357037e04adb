// The registry: dotted names, their parents, inheritance, deep names, memory exhaustion.
#include <gtest/gtest.h>
#include <pthread.h>

#include <string>
#include <vector>

#include "loaded_library.h"
#include "loggers/logger.h"
#include "loggers/logger_registry.h"
#include "loggers/root_logger.h"
#include "quorrel.h"
#include "registry_invariants.h"

namespace quorrel::unit {
namespace {

using logger_registry_test = loaded_library;

// Gathers the names by an in-order walk of the tree, so comparing the result with a vector catches
// a missing name, an extra one and a misplaced one at once. The root logger is not in the tree and
// so never shows up here.
std::vector<std::string> keys() {
  std::vector<std::string> out;
  get_logger_registry().loggers.for_each_in_order(
      [&](logger* each) { out.emplace_back(each->name); });
  return out;
}

// Looks a name up without creating it, unlike zov_get_logger, so a check made through it leaves
// the registry as it was. An absent name gives nullptr.
logger* stored(const std::string& name) { return get_logger_registry().loggers.find(name); }

// The parent is what stands before the last dot, and an empty remainder means the root. So 'a..b'
// has the parent 'a.', whose own parent is 'a', while '.a' hangs directly below the root.
TEST_F(logger_registry_test, a_name_creates_itself_and_its_missing_ancestors) {
  const struct {
    const char* name;
    const char* parent;  // "" for the root logger
    std::vector<std::string> created;  // in key order
  } cases[] = {
      {"a", "", {"a"}},
      {"a.b.c", "a.b", {"a", "a.b", "a.b.c"}},
      {".a", "", {".a"}},
      {".", "", {"."}},
      {"..", ".", {".", ".."}},
      {"a.", "a", {"a", "a."}},
      {"a..b", "a.", {"a", "a.", "a..b"}},
      {"...", "..", {".", "..", "..."}},
      {"*", "", {"*"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("name '") + c.name + "'");
    // keys() is compared with exactly the names of one case, so those of the case before must be
    // gone. The root is fetched only after this.
    reload();
    // Every new logger starts from the root's thresholds of this moment.
    logger* root = zov_get_logger(nullptr);
    // Three different values, so that a threshold copied from the wrong output shows.
    zov_set_logger_level(root, ZOV_OUTPUT_DEBUGGER, 1);
    zov_set_logger_level(root, ZOV_OUTPUT_CONSOLE, 2);
    zov_set_logger_level(root, ZOV_OUTPUT_FILE, 3);

    logger* got = zov_get_logger(c.name);
    ASSERT_NE(got, nullptr);
    EXPECT_NE(got, root);
    EXPECT_EQ(got->name, c.name);
    EXPECT_EQ(got->parent, *c.parent ? stored(c.parent) : root);
    EXPECT_EQ(keys(), c.created);
    EXPECT_EQ(stored(c.name), got);
    // The ancestors made on the way are checked too: each has to pass the root's values on to the
    // next.
    for (const auto& made : c.created) {
      EXPECT_EQ(read_threshold(stored(made), ZOV_OUTPUT_DEBUGGER), 1) << made;
      EXPECT_EQ(read_threshold(stored(made), ZOV_OUTPUT_CONSOLE), 2) << made;
      EXPECT_EQ(read_threshold(stored(made), ZOV_OUTPUT_FILE), 3) << made;
    }
    EXPECT_TRUE(registry_invariants_hold());
  }
}

TEST_F(logger_registry_test, names_are_compared_byte_for_byte) {
  logger* lower = zov_get_logger("a");
  logger* upper = zov_get_logger("A");
  logger* blank = zov_get_logger("a ");
  EXPECT_NE(lower, upper);
  EXPECT_NE(lower, blank);
  EXPECT_NE(upper, blank);
  for (logger* each : {lower, upper, blank}) EXPECT_EQ(each->parent, get_root_logger());
  // Only the three names count; the root is not part of this size.
  EXPECT_EQ(get_logger_registry().loggers.size(), 3u);
}

TEST_F(logger_registry_test, high_bytes_are_stored_unchanged_and_sort_above_ascii) {
  // The dot splits this name as it would any other, so '\xff' is created as well.
  logger* high = zov_get_logger("\xff.\x80");
  logger* accented = zov_get_logger("caf\xc3\xa9");
  zov_get_logger("z");
  EXPECT_EQ(high->name, "\xff.\x80");
  EXPECT_EQ(high->parent, stored("\xff"));
  EXPECT_EQ(accented->name, "caf\xc3\xa9");
  // The second call also creates a logger, which the key list below expects.
  EXPECT_NE(zov_get_logger("caf\xc3\xa9"), zov_get_logger("caf\xc3\xa8"));
  // Bytes compare as unsigned values: 0x80 and above come after 'z'.
  EXPECT_EQ(keys(), (std::vector<std::string>{"caf\xc3\xa8", "caf\xc3\xa9", "z", "\xff",
                                              "\xff.\x80"}));
  EXPECT_TRUE(registry_invariants_hold());
}

TEST_F(logger_registry_test, the_same_name_gives_the_same_logger) {
  logger* abc = zov_get_logger("a.b.c");
  // A value unlike the root's: if the second request copied the parent's thresholds again, it
  // would be lost.
  zov_set_logger_level(abc, ZOV_OUTPUT_FILE, -9);
  std::string copy = "a.b.c";  // another buffer with the same bytes
  EXPECT_EQ(zov_get_logger(copy.c_str()), abc);
  EXPECT_EQ(read_threshold(abc, ZOV_OUTPUT_FILE), -9);
  // 'a.b' was made as an ancestor of 'a.b.c', so asking for it adds nothing and the size stays at
  // 3.
  EXPECT_EQ(zov_get_logger("a.b"), abc->parent);
  EXPECT_EQ(get_logger_registry().loggers.size(), 3u);
}

TEST_F(logger_registry_test, a_new_logger_copies_its_parents_thresholds_once) {
  logger* root = zov_get_logger(nullptr);
  zov_set_logger_level(root, ZOV_OUTPUT_FILE, 5);
  logger* x = zov_get_logger("x");
  zov_set_logger_level(root, ZOV_OUTPUT_FILE, 1);
  logger* y = zov_get_logger("y");
  EXPECT_EQ(read_threshold(x, ZOV_OUTPUT_FILE), 5);
  EXPECT_EQ(read_threshold(y, ZOV_OUTPUT_FILE), 1);

  logger* a = zov_get_logger("a");
  // Made before the level of 'a' changes, so it keeps the 0 it copied, while 'a.b', made
  // afterwards, starts with 4.
  logger* older = zov_get_logger("a.c");
  zov_set_logger_level(a, ZOV_OUTPUT_CONSOLE, 4);
  logger* newer = zov_get_logger("a.b");
  logger* deeper = zov_get_logger("a.d.e");  // 'a.d' is made on the way
  EXPECT_EQ(read_threshold(newer, ZOV_OUTPUT_CONSOLE), 4);
  EXPECT_EQ(read_threshold(deeper, ZOV_OUTPUT_CONSOLE), 4);
  EXPECT_EQ(read_threshold(stored("a.d"), ZOV_OUTPUT_CONSOLE), 4);
  EXPECT_EQ(read_threshold(older, ZOV_OUTPUT_CONSOLE), 0);
}

// A name of this many dots makes as many loggers, '.' to the whole name.
constexpr std::size_t deep_dots = 100000;
// Spread over 100000 ancestors this is under 3 bytes each, so a walk that recursed once per
// ancestor could not fit.
constexpr std::size_t small_stack = 256 * 1024;

void* ask_for_deep_name(void* result) {
  std::string name(deep_dots, '.');
  *static_cast<logger**>(result) = zov_get_logger(name.c_str());
  return nullptr;
}

TEST_F(logger_registry_test, a_name_of_very_many_dots_fits_a_small_stack) {
  logger* got = nullptr;
  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, small_stack), 0);
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attributes, ask_for_deep_name, &got), 0);
  // The thread writes its result into a local variable of this test, so it must have ended before
  // the variable is read.
  ASSERT_EQ(pthread_join(thread, nullptr), 0);
  pthread_attr_destroy(&attributes);

  ASSERT_NE(got, nullptr);
  auto& loggers = get_logger_registry().loggers;
  ASSERT_EQ(loggers.size(), deep_dots);
  // In key order the names are '.', '..', ...; each is the parent of the next.
  logger* parent = get_root_logger();
  std::size_t length = 0;
  bool chained = true;
  loggers.for_each_in_order([&](logger* each) {
    ++length;
    // The nth logger visited must have n dots and, as its parent, the one visited just before. One
    // flag gathers this, in place of an expectation for each of 100000 loggers.
    chained = chained && each->name.size() == length && each->parent == parent;
    parent = each;
  });
  EXPECT_TRUE(chained) << "broken at " << length << " dots";
  EXPECT_EQ(parent, got);
}

// Fails the first allocation of the request, then the second, and so on, each time on a fresh
// registry, until a run ends without the failure firing. That run must succeed and closes the
// case. On an empty registry the runs 1, 2 and 3 fail and the 4th succeeds.
TEST_F(logger_registry_test, memory_exhaustion_leaves_no_half_made_logger) {
  const std::string first = "first_component_of_the_name";
  const std::string second = first + ".b";
  const std::string name = second + ".third_component_of_the_name";
  const struct {
    const char* label;
    std::vector<std::string> existing;  // made before the failure is armed
    std::vector<std::string> chain;     // made by the request, shortest first
  } cases[] = {
      {"empty registry", {}, {first, second, name}},
      {"first component present", {first}, {second, name}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    long failures = 0;
    for (long nth = 1;; ++nth) {
      SCOPED_TRACE("allocation " + std::to_string(nth));
      // Bounds a loop that otherwise ends only when a run gets through.
      ASSERT_LT(nth, 100) << "the failure never stopped firing";
      reload();
      std::vector<logger*> before;
      for (const auto& each : c.existing) before.push_back(zov_get_logger(each.c_str()));

      // Armed after the existing loggers are made, so the count covers the request alone.
      tp::fail_allocation(nth);
      logger* got = zov_get_logger(name.c_str());
      bool fired = tp::allocation_failure_fired();
      // Disarmed here so that the second request below can allocate.
      tp::fail_allocation(0);

      EXPECT_EQ(tp::lock_entries_held(), 0);
      EXPECT_TRUE(registry_invariants_hold());
      for (std::size_t i = 0; i < c.existing.size(); ++i)
        EXPECT_EQ(stored(c.existing[i]), before[i]);
      if (!fired) {
        EXPECT_NE(got, nullptr);
        EXPECT_EQ(stored(name), got);
        break;
      }
      ++failures;
      // The caller gets nullptr even when some ancestors were made, never the nearest ancestor
      // instead.
      EXPECT_EQ(got, nullptr);
      EXPECT_EQ(stored(name), nullptr);
      // What was inserted before the failure stays: a shortest-first part of the chain.
      std::size_t made = 0;
      while (made < c.chain.size() && stored(c.chain[made]) != nullptr) ++made;
      EXPECT_LT(made, c.chain.size());
      // With an empty registry and the 2nd allocation failing, only the first component is there:
      // made is 1 and the size 0 + 1.
      EXPECT_EQ(get_logger_registry().loggers.size(), c.existing.size() + made);

      // Asked again, the name is completed from what is there.
      logger* again = zov_get_logger(name.c_str());
      ASSERT_NE(again, nullptr);
      EXPECT_EQ(get_logger_registry().loggers.size(), c.existing.size() + c.chain.size());
      EXPECT_TRUE(registry_invariants_hold());
    }
    // A logger, its name and its tree node are one allocation.
    EXPECT_EQ(failures, static_cast<long>(c.chain.size()));
  }
}

}  // namespace
}  // namespace quorrel::unit
