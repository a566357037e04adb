// Wine test of what survives when the host dies while its threads write: every
// line whose call returned 1 before the crash is in the log file and was sent
// on the debugger channel; standard output, block-buffered when redirected,
// keeps only what it had passed on, in the same order.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "output_lines.h"
#include "wine_run.h"
#include "writer_lines.h"

namespace {

using namespace wine_test;

const int crash_writers = 4;  // crash_host's writer threads

// How many lines of one writer the host's ledger holds as returned 1; -1 when
// an entry is out of turn or says a call returned 0.
int ledger_count(const fs::path& ledger) {
  std::istringstream in(read_file(ledger));
  std::string entry;
  int count = 0;
  while (std::getline(in, entry)) {
    if (entry != std::to_string(count)) return -1;
    ++count;
  }
  return count;
}

struct crash_case {
  const char* scenario;
  int exit_code;  // low 8 bits: 0xC0000005 for the access violation
};

void PrintTo(const crash_case& c, std::ostream* out) { *out << c.scenario; }

class crash : public testing::TestWithParam<crash_case> {};

TEST_P(crash, lines_that_returned_1_are_in_the_file_and_on_the_debugger_channel) {
  sandbox box;
  box.install({"crash_host.exe"});
  run_options options;
  options.arguments = {GetParam().scenario};
  options.timeout_seconds = 120;
  run_result result = run(box, "crash_host.exe", options);
  ASSERT_FALSE(result.timed_out);
  ASSERT_EQ(result.exit_code, GetParam().exit_code) << read_file(box / "wine-stderr.txt");

  fs::path log = only_file(box / "log");
  ASSERT_FALSE(log.empty());
  output_reading debugger = read_writer_lines(debugger_lines(result.debugger_strings));
  output_reading file = read_writer_lines(file_lines(log));
  std::vector<int> on_debugger, in_file;
  for (const output_reading* reading : {&debugger, &file})
    EXPECT_TRUE(reading->wrong.empty()) << reading->wrong.front();
  ASSERT_TRUE(each_writer_in_order(debugger.order, on_debugger));
  ASSERT_TRUE(each_writer_in_order(file.order, in_file));

  // A writer may have finished one more call than its ledger holds; the line
  // being sent at the crash may have reached the debugger channel alone.
  for (int w = 0; w < crash_writers; ++w) {
    SCOPED_TRACE("writer " + std::to_string(w));
    int returned_1 = ledger_count(box / ("ledger-" + std::to_string(w) + ".txt"));
    ASSERT_GE(returned_1, 50);  // the host dies once each writer has 50
    EXPECT_GE(in_file[w], returned_1);
    EXPECT_LE(in_file[w], returned_1 + 1);
    EXPECT_GE(on_debugger[w], in_file[w]);
  }
  std::vector<written> sent_to_file = debugger.order;
  if (sent_to_file.size() == file.order.size() + 1) sent_to_file.pop_back();
  EXPECT_TRUE(sent_to_file == file.order) << debugger.order.size() << " lines on the debugger channel, "
                                          << file.order.size() << " in the file";

  // Standard output: whole lines in the same order, then at most one cut line.
  std::vector<std::string> printed = standard_output_lines(result.standard_output);
  if (!printed.empty() && result.standard_output.size() >= 3 &&
      result.standard_output.compare(result.standard_output.size() - 3, 3, "\r\r\n") != 0)
    printed.pop_back();
  output_reading console = read_writer_lines(printed);
  EXPECT_TRUE(console.wrong.empty()) << console.wrong.front();
  ASSERT_LE(console.order.size(), debugger.order.size());
  EXPECT_TRUE(std::equal(console.order.begin(), console.order.end(), debugger.order.begin()));
}

INSTANTIATE_TEST_SUITE_P(
    host_dies, crash,
    testing::Values(crash_case{"access-violation", 5}, crash_case{"terminate", 7}),
    [](const testing::TestParamInfo<crash_case>& info) {
      std::string name = info.param.scenario;
      for (char& c : name)
        if (c == '-') c = '_';
      return name;
    });

}  // namespace
