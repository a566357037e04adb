// Wine test of quorrel.dll under load: sixteen threads write through loggers
// they ask for as they go while others make new deep names and change
// thresholds; the debugger channel, a redirected standard output and the log
// file must each hold every admitted line whole, once, in one common order,
// with their time stamps in that order.
#include <gtest/gtest.h>

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "output_lines.h"
#include "scenario_run.h"
#include "wine_run.h"
#include "writer_lines.h"

namespace {

using namespace wine_test;

// Per writer, how many of its calls returned 1, from the host's ledger.txt;
// empty when the ledger is missing or says a call returned 0.
std::vector<int> lines_returned_1(const fs::path& ledger, std::string& changers) {
  std::istringstream in(read_file(ledger));
  std::vector<int> counts;
  std::string entry;
  while (std::getline(in, entry)) {
    int writer = 0, returned_1 = 0, returned_0 = 0;
    if (std::sscanf(entry.c_str(), "writer %d returned1 %d returned0 %d", &writer, &returned_1,
                    &returned_0) == 3) {
      if (returned_0 != 0 || writer != static_cast<int>(counts.size())) return {};
      counts.push_back(returned_1);
    } else {
      changers += entry + "; ";
    }
  }
  return counts;
}

TEST(stress, every_returned_line_is_whole_once_and_in_one_order_on_every_output) {
  sandbox box;
  box.install({"stress_host.exe"});
  run_options options;
  options.standard_output = output_to::pipe;
  options.timeout_seconds = 120;
  run_result result = run_scenario(box, "stress_host.exe", "stress", options);
  ASSERT_FALSE(result.timed_out) << "the stress run hung";

  std::string changers;
  std::vector<int> expected = lines_returned_1(box / "ledger.txt", changers);
  ASSERT_EQ(expected.size(), static_cast<std::size_t>(STRESS_WRITERS)) << read_file(box / "ledger.txt");
  int lines_written = 0;
  for (int count : expected) lines_written += count;

  fs::path log = only_file(box / "log");
  ASSERT_FALSE(log.empty());
  struct output {
    const char* name;
    std::vector<std::string> lines;
  };
  const output outputs[] = {
      {"debugger channel", debugger_lines(result.debugger_strings)},
      {"standard output", standard_output_lines(result.standard_output)},
      {"log file", file_lines(log)},
  };
  std::vector<written> first_order;
  for (const output& each : outputs) {
    SCOPED_TRACE(each.name);
    output_reading reading = read_writer_lines(each.lines);
    EXPECT_TRUE(reading.wrong.empty()) << reading.wrong.size() << " wrong lines, the first:\n"
                                       << reading.wrong.front();
    EXPECT_EQ(reading.stamps_back, "");
    std::vector<int> counts;
    EXPECT_TRUE(each_writer_in_order(reading.order, counts));
    EXPECT_EQ(counts, expected);
    if (first_order.empty())
      first_order = reading.order;
    else
      EXPECT_TRUE(reading.order == first_order) << "another order than the debugger channel's";
    std::cout << "[ figures  ] " << each.name << ": " << reading.order.size() << " lines checked\n";
  }
  std::cout << "[ figures  ] lines written: " << lines_written << "; " << changers << "\n";
}

}  // namespace
