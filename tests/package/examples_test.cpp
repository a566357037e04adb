// The examples, run under Wine as a user would run them: each ends with 0 and
// prints exactly its expected lines on standard output. The program's own lines
// and the library's lines come from two streams, so only the order of one
// logger's lines is fixed, not how the two streams interleave.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "package_run.h"

namespace {

using namespace wine_test;

struct example_case {
  const char* program;
  // The program's own lines as they are; the library's lines without their
  // time stamp: "LEVEL [name] -- message".
  std::vector<std::string> lines;
};

std::vector<std::string> thread_lines() {
  std::vector<std::string> lines = {"threads_host: 4 threads wrote 5 lines each"};
  for (int thread = 1; thread <= 4; ++thread)
    for (int line = 1; line <= 5; ++line)
      lines.push_back("INFO [worker." + std::to_string(thread) + "] -- line " +
                      std::to_string(line) + " of thread " + std::to_string(thread));
  return lines;
}

const example_case example_cases[] = {
    {"demo_host.exe",
     {"demo_host: writing through \"*\", \"net.http\", \"storage.db\" and \"storage.cache\"",
      "ERROR [net.http] -- GET /missing: 404 not found",
      "WARN [storage.cache] -- cache 95% full"}},
    {"loader_host.exe",
     {"loader_host: all five functions found",
      "INFO [app.loader] -- loaded at run time, console threshold 4", "loader_host: unloaded"}},
    {"threads_host.exe", thread_lines()},
    {"quick_start_c.exe", {"ERROR [net.http] -- GET /missing: 404"}},
    {"quick_start_cpp.exe",
     {"INFO [app.worker] -- from the worker thread", "WARN [app] -- from main"}},
};

// Standard output as lines, CR dropped, each library line without its stamp.
std::vector<std::string> unstamped_lines(std::string text) {
  static const std::regex stamp("[0-9]{8} [0-9]{2}:[0-9]{2}:[0-9]{2} (.*)");
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  std::vector<std::string> lines;
  std::smatch match;
  for (const std::string& line : split_lines(text, "\n"))
    lines.push_back(std::regex_match(line, match, stamp) ? std::string(match[1]) : line);
  return lines;
}

// The lines of each logger ("[name]"), in the order they appear.
std::map<std::string, std::vector<std::string>> by_logger(const std::vector<std::string>& lines) {
  static const std::regex named("[A-Z]+ (\\[[^]]*\\]) -- .*");
  std::map<std::string, std::vector<std::string>> grouped;
  std::smatch match;
  for (const std::string& line : lines)
    if (std::regex_match(line, match, named)) grouped[match[1]].push_back(line);
  return grouped;
}

TEST(examples, print_their_expected_lines) {
  for (const example_case& example : example_cases) {
    sandbox box;
    box.install({example.program});
    run_result ran = run(box, example.program);
    EXPECT_EQ(ran.exit_code, 0) << example.program << "\n" << read_file(box / "wine-stderr.txt");

    std::vector<std::string> printed = unstamped_lines(ran.standard_output);
    EXPECT_EQ(by_logger(printed), by_logger(example.lines)) << example.program;
    std::vector<std::string> expected = example.lines;
    std::sort(printed.begin(), printed.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(printed, expected) << example.program << " printed:\n" << ran.standard_output;
  }
}

// The README's Quick start quotes the two programs above as they are, so what
// it shows is what this test builds and runs.
TEST(examples, the_readme_quotes_the_quick_start_programs) {
  std::string readme = read_file(fs::path(QUORREL_SOURCE_DIR) / "README.md");
  for (const char* example : {"quick_start.c", "quick_start.cpp"}) {
    std::string code = read_file(fs::path(QUORREL_SOURCE_DIR) / "examples" / example);
    ASSERT_FALSE(code.empty()) << example;
    EXPECT_NE(readme.find("\n" + code + "```\n"), std::string::npos) << example;
  }
}

}  // namespace
