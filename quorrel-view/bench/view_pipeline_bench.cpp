// The viewer's own work per string, natively: parsing, filtering and
// rendering typical quorrel lines as text and as JSON. Prints figures.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "string_viewer.h"

namespace {

using namespace quorrel_view;

// Times string_viewer::receive over the same strings again and again, and divides the elapsed time
// by rounds times strings. One viewer and one output buffer serve a whole call, so setting up the
// viewer stays outside the timing. The main program calls this once to warm up, then once for each
// printed figure. Both rounds and strings must be non-empty, or the division has a zero below it.
double nanoseconds_per_string(const filter_options& filter, const render_options& render,
                              const std::vector<std::string>& strings, int rounds) {
  string_viewer viewer(filter, render);
  const arrival_time arrived{2024, 1, 5, 13, 7, 9, 0};
  std::string out;
  std::size_t bytes = 0;
  auto start = std::chrono::steady_clock::now();
  for (int round = 0; round < rounds; ++round) {
    for (const std::string& text : strings) {
      out.clear();
      viewer.receive(text, 1234, arrived, out);
      bytes += out.size();
    }
  }
  auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (bytes == 1) std::puts("");  // keeps the work observable
  return seconds * 1e9 / (static_cast<double>(rounds) * static_cast<double>(strings.size()));
}

}  // namespace

int main() {
  std::vector<std::string> strings;
  // The lines differ only in their number, 0 to 999, so their lengths vary by two characters at
  // most.
  for (int i = 0; i < 1000; ++i) {
    strings.push_back("20240105 13:07:09 INFO [net.http] -- GET /index.html served in " +
                      std::to_string(i) + " ms\r\n");
  }
  filter_options all, errors;
  // Used for the last figure only.
  errors.max_level = 2;
  errors.logger_prefixes = {"net"};
  render_options text, coloured, json;
  coloured.colour = true;
  json.json = true;
  // With the 1000 strings above this makes the million lines that the heading states as fixed
  // text.
  const int rounds = 1000;
  // A tenth of the rounds, with the result thrown away.
  nanoseconds_per_string(all, json, strings, rounds / 10);  // warms the caches and the heap
  std::printf("quorrel-view per string, 1,000,000 lines of 80 bytes:\n");
  std::printf("  text            %6.0f ns\n", nanoseconds_per_string(all, text, strings, rounds));
  std::printf("  text, coloured  %6.0f ns\n", nanoseconds_per_string(all, coloured, strings, rounds));
  std::printf("  JSON            %6.0f ns\n", nanoseconds_per_string(all, json, strings, rounds));
  std::printf("  filtered away   %6.0f ns\n", nanoseconds_per_string(errors, text, strings, rounds));
  return 0;
}
