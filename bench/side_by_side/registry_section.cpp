// The registry of loggers, through the DLL that ships: look-ups of an existing
// name in registries of 10, 10,000 and 1,000,000 loggers, beside spdlog::get
// over the same names; what making a logger costs in time and memory; and what
// unloading the DLL costs per logger. Each size lives in a copy of quorrel.dll
// of its own, so that the three are measured in the same interleaved rounds,
// the other sections' loggers are not counted, and an unload leaves
// quorrel.dll loaded.
#include <cstdio>
#include <string>
#include <vector>

#include "../bench_clock.h"
#include "../bench_memory.h"
#include "measure.h"
#include "results_table.h"
#include "section.h"

namespace side_by_side {
namespace {

constexpr int round_count = 15;
constexpr long lookups_per_round = 200'000;
constexpr long registry_sizes[] = {10, 10'000, 1'000'000};
constexpr int spread_names = 1024;  // a power of two: the index is masked

logger* volatile logger_sink;

// "reg.g17.i17123": item i in its group of 1000. Asking quorrel for an item also
// makes its group on the group's first item, and "reg" on the very first.
constexpr long items_per_group = 1000;
std::string item_name(long item) {
  return "reg.g" + std::to_string(item / items_per_group) + ".i" + std::to_string(item);
}
std::string group_name(long item) { return "reg.g" + std::to_string(item / items_per_group); }
long loggers_made_by(long item) { return 1 + (item % items_per_group == 0) + (item == 0); }

// The names of every item, made before the first memory reading so that the
// memory figures hold loggers alone: one block of NUL-ended names.
class name_block {
 public:
  void add(const std::string& name) {
    starts_.push_back(bytes_.size());
    bytes_.insert(bytes_.end(), name.begin(), name.end());
    bytes_.push_back('\0');
  }
  const char* operator[](std::size_t item) const { return bytes_.data() + starts_[item]; }
  std::size_t size() const { return starts_.size(); }

 private:
  std::vector<char> bytes_;
  std::vector<std::size_t> starts_;
};

// One registry size: its copy of the DLL, the items asked for, the loggers made.
struct registry_size {
  long loggers;
  std::size_t items;
  quorrel_api api{};
  HMODULE module = nullptr;
  bench::rounds one_name{}, spread{}, spdlog{};
};

double ns_per_lookup(const quorrel_api& api, const char* const* names, int count) {
  int mask = count - 1;
  return bench::time_ns([&] {
           for (long i = 0; i < lookups_per_round; ++i)
             logger_sink = api.get_logger(names[i & mask]);
         }) /
         static_cast<double>(lookups_per_round);
}

// Names made for one item by quorrel, ancestors first, for spdlog to register.
bool register_in_spdlog(long item) {
  if (item == 0 && !spdlog_contenders::register_named("reg")) return false;
  if (item % items_per_group == 0 && !spdlog_contenders::register_named(group_name(item)))
    return false;
  return spdlog_contenders::register_named(item_name(item));
}

struct growth {
  double ns = 0;
  double bytes[2] = {0, 0};  // the memory figures' growth
  const char* labels[2] = {"", ""};
};

// Asks the size's copy for each of its items; the largest is timed and weighed.
growth grow(registry_size& size, const name_block& names) {
  growth g;
  bench::memory_use before = bench::memory_now();
  g.ns = bench::time_ns([&] {
    for (std::size_t item = 0; item < size.items; ++item)
      logger_sink = size.api.get_logger(names[item]);
  });
  bench::memory_use after = bench::memory_now();
  for (int i = 0; i < 2; ++i) {
    g.bytes[i] = after.figures[i].bytes - before.figures[i].bytes;
    g.labels[i] = after.figures[i].label;
  }
  return g;
}

void unload_all(std::vector<registry_size>& sizes) {
  for (registry_size& size : sizes)
    if (size.module != nullptr) FreeLibrary(size.module);
}

}  // namespace

bool run_registry_section(const bench_context& context, goal_list& goals) {
  std::vector<registry_size> sizes;
  name_block names;
  long loggers = 0;
  for (long size : registry_sizes) {
    while (loggers < size) {
      loggers += loggers_made_by(static_cast<long>(names.size()));
      names.add(item_name(static_cast<long>(names.size())));
    }
    sizes.push_back({loggers, names.size()});
  }
  for (registry_size& size : sizes) {
    std::wstring copy = context.directory + L"\\quorrel_registry_" +
                        std::to_wstring(size.loggers) + L".dll";
    if (copy_quorrel(copy)) size.module = load_quorrel_copy(copy, size.api);
    if (size.module == nullptr) {
      std::printf("cannot load a copy of quorrel.dll\n");
      unload_all(sizes);
      return false;
    }
  }
  growth largest_growth;
  for (registry_size& size : sizes) largest_growth = grow(size, names);

  // quorrel: the three sizes in the same rounds. spdlog has one registry for
  // the process: it grows, and is measured at each size on the way.
  for (int round = 0; round < round_count; ++round)
    for (registry_size& size : sizes) {
      const char* middle = names[size.items / 2];
      const char* spread[spread_names];
      for (int k = 0; k < spread_names; ++k)
        spread[k] = names[static_cast<std::size_t>(k) * size.items / spread_names];
      size.one_name.add(ns_per_lookup(size.api, &middle, 1));
      size.spread.add(ns_per_lookup(size.api, spread, spread_names));
    }
  std::size_t registered = 0;
  for (registry_size& size : sizes) {
    for (; registered < size.items; ++registered)
      if (!register_in_spdlog(static_cast<long>(registered))) {
        std::printf("spdlog refused a logger name\n");
        unload_all(sizes);
        return false;
      }
    std::string middle = names[size.items / 2];
    for (int round = 0; round < round_count; ++round)
      size.spdlog.add(spdlog_contenders::lookup(middle, lookups_per_round));
  }

  registry_size& largest = sizes.back();
  bench::memory_use before_unload = bench::memory_now();
  double unload_ns = bench::time_ns([&] { FreeLibrary(largest.module); });
  bench::memory_use after_unload = bench::memory_now();
  largest.module = nullptr;
  unload_all(sizes);
  spdlog_contenders::drop_all();

  table_section table{"Look-up of an existing name: ns per call (" + std::to_string(round_count) +
                          " rounds of " + std::to_string(lookups_per_round) +
                          " calls; the quorrel sizes in the same rounds)",
                      {"/ 10", "/ 10,000", "/ spdlog"}};
  const registry_size &ten = sizes[0], &ten_thousand = sizes[1];
  for (const registry_size& size : sizes) {
    std::string count = std::to_string(size.loggers) + " loggers";
    table.rows.push_back({"quorrel zov_get_logger, one name, " + count, &size.one_name,
                          {paired_ratio(size.one_name, ten.one_name),
                           paired_ratio(size.one_name, ten_thousand.one_name),
                           ratio(size.one_name, size.spdlog)}});
    table.rows.push_back({"quorrel zov_get_logger, 1024 names in turn, " + count, &size.spread,
                          {paired_ratio(size.spread, ten.spread),
                           paired_ratio(size.spread, ten_thousand.spread), no_ratio}});
    table.rows.push_back({"spdlog::get, one name, " + count, &size.spdlog,
                          {ratio(size.spdlog, ten.spdlog),
                           ratio(size.spdlog, ten_thousand.spdlog), 1.0}});
  }
  print_table(stdout, {table});

  double count = static_cast<double>(largest.loggers);
  std::printf("  quorrel ratios between sizes: the median of each round's own ratio.\n");
  std::printf("  making %.0f loggers (%zu names asked for, each with its ancestors): %.0f ns per "
              "logger\n", count, largest.items, largest_growth.ns / count);
  std::printf("  memory per logger: %.0f bytes (%s), %.0f bytes (%s)\n",
              largest_growth.bytes[0] / count, largest_growth.labels[0],
              largest_growth.bytes[1] / count, largest_growth.labels[1]);
  std::printf("  FreeLibrary of the DLL with %.0f loggers: %.0f ns per logger; it gives back "
              "%.0f bytes (%s) per logger\n", count, unload_ns / count,
              (before_unload.figures[0].bytes - after_unload.figures[0].bytes) / count,
              after_unload.figures[0].label);

  goals.at_most("zov_get_logger at 1 M loggers / at 10 k",
                paired_ratio(largest.one_name, ten_thousand.one_name), 2.0);
  return true;
}

}  // namespace side_by_side
