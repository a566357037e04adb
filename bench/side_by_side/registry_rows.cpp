// The registry rows: both registries grown side by side, then looked up in turn.
#include "registry_rows.h"

#include <string>

#include "spdlog_contenders.h"

namespace side_by_side {
namespace {

logger* volatile logger_sink;

// "reg.g17.i17123": item i in its group of 1000. Asking quorrel for an item also
// makes its group on the group's first item, and "reg" on the very first; spdlog
// is given the same names.
constexpr long items_per_group = 1000;
std::string item_name(long item) {
  return "reg.g" + std::to_string(item / items_per_group) + ".i" + std::to_string(item);
}
std::string group_name(long item) { return "reg.g" + std::to_string(item / items_per_group); }

// Names made for one item, ancestors first.
std::vector<std::string> names_made_by(long item) {
  std::vector<std::string> names;
  if (item == 0) names.push_back("reg");
  if (item % items_per_group == 0) names.push_back(group_name(item));
  names.push_back(item_name(item));
  return names;
}

double quorrel_lookup(const quorrel_api& api, const std::string& name, long lookups) {
  return bench::time_ns([&] {
           for (long i = 0; i < lookups; ++i) logger_sink = api.get_logger(name.c_str());
         }) /
         static_cast<double>(lookups);
}

}  // namespace

std::vector<registry_size_figure> measure_registry(const quorrel_api& api, int round_count,
                                                   long lookups_per_round) {
  std::vector<registry_size_figure> figures;
  long item = 0, loggers = 0;
  for (long size : {10L, 10'000L, 1'000'000L}) {
    long first_item = item;
    for (; loggers < size; ++item) {
      for (const std::string& name : names_made_by(item)) {
        if (!spdlog_contenders::register_named(name)) return {};
        ++loggers;
      }
      logger_sink = api.get_logger(item_name(item).c_str());
    }
    std::string middle = item_name(first_item + (item - first_item) / 2);
    registry_size_figure figure{loggers};
    for (int round = 0; round < round_count; ++round) {
      figure.quorrel.add(quorrel_lookup(api, middle, lookups_per_round));
      figure.spdlog.add(spdlog_contenders::lookup(middle, lookups_per_round));
    }
    figures.push_back(figure);
  }
  return figures;
}

}  // namespace side_by_side
