// quorrel built inside a user's project, from its source tree (add_subdirectory)
// or from an archive of that tree (FetchContent): the project gets quorrel.dll
// and quorrel::quorrel and nothing else of quorrel's unless it asks for it (no
// other target, no install rule, no CPack), and its program logs on every output.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "output_lines.h"
#include "package_run.h"

namespace {

using namespace package_test;
using namespace wine_test;

struct subproject_case {
  const char* name;
  bool fetched;                       // FetchContent of an archive, else add_subdirectory
  std::vector<std::string> settings;  // the consumer's -D arguments
  std::set<std::string> targets;      // every target of the consumer's build
  bool installs_quorrel;              // QUORREL_INSTALL asked: quorrel's install tree comes too
  bool packs;                         // the consumer packs its own install with CPack
};

const subproject_case subproject_cases[] = {
    {"add_subdirectory", false, {}, {"app", "quorrel"}, false, false},
    {"fetch_content", true, {}, {"app", "quorrel"}, false, false},
    {"packed_by_the_consumer", false, {"CONSUMER_PACKAGE=ON"}, {"app", "quorrel"}, false, true},
    {"with_install_rules",
     false,
     {"QUORREL_INSTALL=ON"},
     {"app", "quorrel", "quorrel_msvc_import_library"},
     true,
     false},
    {"with_the_viewer", false, {"QUORREL_BUILD_VIEWER=ON"}, {"app", "quorrel", "quorrel-view"},
     false, false},
};

void PrintTo(const subproject_case& which, std::ostream* out) { *out << which.name; }

// The source tree as a user downloads it: without build trees and Git's files.
fs::path source_archive(const fs::path& work) {
  fs::path archive = work / "quorrel-source.tar.gz";
  command_result packed = run_command({"tar", "-czf", archive.string(), "--exclude=./build",
                                       "--exclude=./.git", "-C", QUORREL_SOURCE_DIR, "."});
  EXPECT_EQ(packed.exit_code, 0) << packed.output;
  return archive;
}

// Asks CMake's file API for the build's targets before the configure...
void ask_for_targets(const fs::path& build_dir) {
  fs::path query = build_dir / ".cmake/api/v1/query";
  fs::create_directories(query);
  std::ofstream(query / "codemodel-v2");
}

// ...and reads them from its answer: each target's id is "<name>::@<directory hash>".
std::set<std::string> targets_of(const fs::path& build_dir) {
  std::set<std::string> names;
  const std::regex id("\"id\"\\s*:\\s*\"([^\"]+)::@");
  for (const fs::path& reply : files_in(build_dir / ".cmake/api/v1/reply")) {
    if (reply.filename().string().rfind("codemodel-v2-", 0) != 0) continue;
    std::string text = read_file(reply);
    for (std::sregex_iterator it(text.begin(), text.end(), id), end; it != end; ++it)
      names.insert((*it)[1]);
  }
  return names;
}

std::vector<std::string> cache_entries_starting(const fs::path& build_dir, const std::string& start) {
  std::vector<std::string> found;
  std::ifstream cache(build_dir / "CMakeCache.txt");
  for (std::string line; std::getline(cache, line);)
    if (line.rfind(start, 0) == 0) found.push_back(line);
  return found;
}

class subproject : public testing::TestWithParam<subproject_case> {};

TEST_P(subproject, takes_only_the_library_unless_asked) {
  const subproject_case& which = GetParam();
  sandbox box;
  fs::path build_dir = box / "build";
  std::vector<std::string> settings;
  for (const std::string& setting : which.settings) settings.push_back("-D" + setting);
  settings.push_back(which.fetched
                         ? "-DCONSUMER_QUORREL_ARCHIVE=" + source_archive(box.dir()).string()
                         : std::string("-DCONSUMER_QUORREL_SOURCE=") + QUORREL_SOURCE_DIR);
  ask_for_targets(build_dir);
  command_result configured = configure_consumer("", build_dir, box / "app", "", settings);
  ASSERT_EQ(configured.exit_code, 0) << configured.output;

  EXPECT_EQ(targets_of(build_dir), which.targets);
  if (!which.packs) {
    EXPECT_EQ(cache_entries_starting(build_dir, "CPACK_"), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(build_dir / "CPackConfig.cmake"));
  }

  command_result built = run_command({QUORREL_CMAKE, "--build", build_dir.string()});
  ASSERT_EQ(built.exit_code, 0) << built.output;
  run_options options;
  options.program_dir = "app";
  run_result ran = run(box, "app.exe", options);
  ASSERT_EQ(ran.exit_code, 0) << read_file(box / "wine-stderr.txt");
  expect_consumer_line_on_every_output(box, ran, which.fetched ? "FetchContent" : "add_subdirectory");

  // The consumer's install holds its program; quorrel's install tree (less the
  // viewer and its PDB, which the consumer did not build) only when asked for.
  std::vector<std::string> expected = {"bin/app.exe"};
  if (which.installs_quorrel) {
    for (const std::string& file : files_below(install_tree(box / "quorrel-tree")))
      if (file.rfind("bin/quorrel-view.", 0) != 0) expected.push_back(file);
    std::sort(expected.begin(), expected.end());
  }
  command_result installed = run_command(
      {QUORREL_CMAKE, "--install", build_dir.string(), "--prefix", (box / "installed").string()});
  ASSERT_EQ(installed.exit_code, 0) << installed.output;
  EXPECT_EQ(files_below(box / "installed"), expected);

  if (which.packs) {
    command_result packed = run_command({QUORREL_CPACK, "--config",
                                         (build_dir / "CPackConfig.cmake").string(), "-B",
                                         (box / "archive").string()});
    ASSERT_EQ(packed.exit_code, 0) << packed.output;
    fs::create_directories(box / "unpacked");
    command_result unpacked = run_command(
        {"sh", "-c", "cd \"$1\" && \"$2\" -E tar xf \"$3\"", "unpack", (box / "unpacked").string(),
         QUORREL_CMAKE, (box / "archive/consumer.zip").string()});
    ASSERT_EQ(unpacked.exit_code, 0) << unpacked.output;
    EXPECT_EQ(files_below(box / "unpacked"), expected);
  }
}

INSTANTIATE_TEST_SUITE_P(projects, subproject, testing::ValuesIn(subproject_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
