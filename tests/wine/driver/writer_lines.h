// Reading back the lines of the stress and crash hosts: each names its writer
// thread and that thread's line number, from which the whole line is known
// (stress_lines.h), so that a torn, mixed, lost or doubled line shows.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "../hosts/stress_lines.h"
#include "output_lines.h"
#include "wine_run.h"

namespace wine_test {

struct written {
  int writer;
  int line;
  bool operator==(const written& other) const {
    return writer == other.writer && line == other.line;
  }
};

struct output_reading {
  std::vector<written> order;     // the writers' lines in the order of the output
  std::vector<std::string> wrong; // lines that are not exactly a writer's line
  std::string stamps_back;        // "earlier <- later" where a stamp went back in time
};

// Each line (without its line end) must be the line that stress_lines.h gives
// for the writer and number that its message names, under any time stamp.
inline output_reading read_writer_lines(const std::vector<std::string>& lines) {
  output_reading reading;
  std::string last_stamp;
  for (const std::string& text : lines) {
    // Stamps of one width sort as the times do; lines are stamped in turn.
    std::string stamp = text.substr(0, quorrel::line_shape::stamp_length(text));
    if (stamp < last_stamp && reading.stamps_back.empty())
      reading.stamps_back = last_stamp + " <- " + stamp;
    last_stamp = std::max(last_stamp, stamp);
    std::size_t at = text.find("] -- w");
    int writer = -1, line = -1;
    bool named = at != std::string::npos &&
                 std::sscanf(text.c_str() + at + 5, "w%2d s%5d", &writer, &line) == 2 &&
                 writer >= 0 && writer < STRESS_WRITERS && line >= 0;
    if (named) {
      char name[STRESS_NAME_MAX];
      char message[STRESS_MESSAGE_MAX];
      stress_logger_name(writer, line, name);
      stress_message(writer, line, message);
      named = is_line(text, level_name(stress_level(writer, line)), name, message);
    }
    if (named)
      reading.order.push_back({writer, line});
    else
      reading.wrong.push_back(text.substr(0, 300));
  }
  return reading;
}

// Succeeds when every writer's lines come as 0, 1, 2, ... with none missing
// and none twice; counts then holds how many lines each writer has.
inline testing::AssertionResult each_writer_in_order(const std::vector<written>& order,
                                                     std::vector<int>& counts) {
  counts.assign(STRESS_WRITERS, 0);
  for (std::size_t i = 0; i < order.size(); ++i) {
    const written& at = order[i];
    if (at.line != counts[at.writer])
      return testing::AssertionFailure() << "entry " << i << ": writer " << at.writer << " line "
                                         << at.line << " where line " << counts[at.writer]
                                         << " was due";
    ++counts[at.writer];
  }
  return testing::AssertionSuccess();
}

}  // namespace wine_test
