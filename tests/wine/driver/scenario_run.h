// Running one scenario of a test host under Wine; a host's report of a failed
// self-check (its stderr) is shown with the failure.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "wine_run.h"

namespace wine_test {

// Runs host (installed in box) with the scenario as its first argument and
// expects it to end with 0.
inline run_result run_scenario(const sandbox& box, const std::string& host,
                               const std::string& scenario, run_options options = {}) {
  options.arguments.insert(options.arguments.begin(), scenario);
  run_result result = run(box, host, options);
  // On a terminal the host's reports are part of what the terminal shows.
  EXPECT_EQ(result.exit_code, 0) << host << " " << scenario << " reported:\n"
                                 << read_file(box / "wine-stderr.txt")
                                 << (options.standard_output == output_to::terminal
                                         ? result.standard_output
                                         : std::string());
  return result;
}

// Removes the first occurrence of piece from text; false when there is none.
inline bool take(std::string& text, const std::string& piece) {
  std::size_t at = text.find(piece);
  if (at == std::string::npos) return false;
  text.erase(at, piece.size());
  return true;
}

}  // namespace wine_test
