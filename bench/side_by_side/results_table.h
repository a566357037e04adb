// The printed table: sections of rows, each row with its median, best and worst
// round and up to three ratios that its section names.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "../bench_clock.h"

namespace side_by_side {

struct table_row {
  std::string label;
  const bench::rounds* ns;
  std::vector<double> ratios;  // one per ratio name of the section; no_ratio leaves it blank
};

struct table_section {
  std::string title;
  std::vector<std::string> ratio_names;
  std::vector<table_row> rows{};
};

void print_table(std::FILE* out, const std::vector<table_section>& sections);

// A ratio left blank.
const double no_ratio = std::nan("");

// Median over median: how many times the reference's cost a row costs, for
// figures measured at different times.
double ratio(const bench::rounds& row, const bench::rounds& reference);
// The median of the rounds' own ratios, round i over the reference's round i,
// for contenders of the same rounds: a change of the machine's load lasts for
// many rounds and moves both figures of a round alike, so it moves this ratio
// far less than a ratio of medians.
double paired_ratio(const bench::rounds& row, const bench::rounds& reference);
// The same, reference over row: throughput of the row relative to the reference.
double speed_ratio(const bench::rounds& row, const bench::rounds& reference);

}  // namespace side_by_side
