// The quorrel rows: lines to each choice of outputs, threads, the rejected
// message beside the empty export, and registry look-ups.
#include "quorrel_contenders.h"

#include <windows.h>

#include <cstdio>
#include <string>

#include "line_text.h"
#include "measure.h"

namespace side_by_side {
namespace {

// Read once per call, so that the compiler can neither hoist nor drop the calls.
logger* volatile target_slot;
volatile int level_slot;
volatile int result_sink;
logger* volatile logger_sink;

template <class Function>
bool find(HMODULE module, const char* name, Function& function) {
  function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  return function != nullptr;
}

// ns per call; the loop is the same for every callee of this shape.
template <class Call>
__attribute__((noinline)) double ns_per_call(long calls, Call call) {
  int sum = 0;
  double ns = bench::time_ns([&] {
    for (long i = 0; i < calls; ++i) sum += call(i);
  });
  result_sink = sum;
  return ns / static_cast<double>(calls);
}

// "reg.g17.i17123": item i in its group of 1000. Asking for an item also makes
// its group on the group's first item, and "reg" on the very first.
constexpr long items_per_group = 1000;
std::string item_name(long item) {
  return "reg.g" + std::to_string(item / items_per_group) + ".i" + std::to_string(item);
}
long loggers_made_by(long item) { return 1 + (item % items_per_group == 0) + (item == 0); }

}  // namespace

const char* load_libraries(quorrel_api& api) {
  HMODULE quorrel = LoadLibraryW(L"quorrel.dll");
  if (quorrel == nullptr) return "quorrel.dll";
  if (!find(quorrel, "zov_get_logger", api.get_logger) ||
      !find(quorrel, "zov_set_logger_level", api.set_logger_level) ||
      !find(quorrel, "zov_write_log", api.write_log) ||
      !find(quorrel, "zov_set_log_dir", api.set_log_dir))
    return "an export of quorrel.dll";
  HMODULE empty = LoadLibraryW(L"empty_dll.dll");
  if (empty == nullptr || !find(empty, "empty_write_log", api.empty_write_log))
    return "empty_dll.dll";
  return nullptr;
}

quorrel_contenders::quorrel_contenders(const quorrel_api& api)
    : api_(api),
      file_only_(api.get_logger(logger_name)),
      file_and_stdout_(api.get_logger(second_logger_name)),
      root_(api.get_logger(nullptr)) {
  api_.set_logger_level(file_only_, ZOV_OUTPUT_DEBUGGER, 0);
  api_.set_logger_level(file_only_, ZOV_OUTPUT_CONSOLE, 0);
  api_.set_logger_level(file_only_, ZOV_OUTPUT_FILE, ZOV_INFO);
  api_.set_logger_level(file_and_stdout_, ZOV_OUTPUT_DEBUGGER, 0);
  api_.set_logger_level(file_and_stdout_, ZOV_OUTPUT_CONSOLE, ZOV_INFO);
  api_.set_logger_level(file_and_stdout_, ZOV_OUTPUT_FILE, ZOV_INFO);
}

double quorrel_contenders::ns_per_line(logger* target, long lines) {
  return bench::time_ns([&] {
           for (long i = 0; i < lines; ++i)
             api_.write_log(target, ZOV_INFO, message_format, request_number(i), served_ms(i));
         }) /
         static_cast<double>(lines);
}

double quorrel_contenders::file_only_threads(int threads, long lines) {
  return aggregate_ns_per_line(threads, lines, [this](long first, long count) {
    for (long i = first; i < first + count; ++i)
      api_.write_log(file_only_, ZOV_INFO, message_format, request_number(i), served_ms(i));
  });
}

double quorrel_contenders::rejected(long calls) {
  target_slot = file_only_;
  level_slot = ZOV_DEBUG;
  auto write_log = api_.write_log;
  return ns_per_call(calls, [write_log](long i) {
    return write_log(target_slot, level_slot, message_format, request_number(i), served_ms(i));
  });
}

double quorrel_contenders::empty_call(long calls) {
  target_slot = file_only_;
  level_slot = ZOV_DEBUG;
  auto empty_write_log = api_.empty_write_log;
  return ns_per_call(calls, [empty_write_log](long i) {
    return empty_write_log(target_slot, level_slot, message_format, request_number(i),
                           served_ms(i));
  });
}

std::vector<registry_size_figure> measure_registry(const quorrel_api& api, int round_count,
                                                   long lookups_per_round) {
  std::vector<registry_size_figure> figures;
  long item = 0, loggers = 0;
  for (long size : {10L, 10'000L, 1'000'000L}) {
    long first_item = item;
    for (; loggers < size; ++item) {
      loggers += loggers_made_by(item);
      logger_sink = api.get_logger(item_name(item).c_str());
    }
    std::string middle = item_name(first_item + (item - first_item) / 2);
    registry_size_figure figure{loggers};
    for (int round = 0; round < round_count; ++round)
      figure.ns.add(bench::time_ns([&] {
                      for (long i = 0; i < lookups_per_round; ++i)
                        logger_sink = api.get_logger(middle.c_str());
                    }) /
                    static_cast<double>(lookups_per_round));
    figures.push_back(figure);
  }
  return figures;
}

}  // namespace side_by_side
