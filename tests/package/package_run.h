// What the package tests need beyond running Windows programs: host commands
// (CMake, CPack, compilers) with their output, and quorrel trees made from the
// cross build: installed, or packed into the release archive and unpacked.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "wine_run.h"

namespace package_test {

namespace fs = std::filesystem;

struct command_result {
  int exit_code = -1;
  std::string output;  // standard output and standard error, interleaved
};

// Runs the program argv[0] with its arguments (no shell in between), bounded in
// time: a command that hangs fails with a non-zero exit code.
command_result run_command(const std::vector<std::string>& argv);

// A cross build (by default the one under test) installed into `prefix` with
// `cmake --install`; returns the prefix.
fs::path install_tree(const fs::path& prefix, const fs::path& cross_tree = QUORREL_CROSS_TREE);

// Configures the user's project in tests/package/consumer for the architecture
// under test, looking for quorrel on `prefix_path` (CMake's ';'-separated list)
// and nowhere else; `version` is what find_package asks for ("" for none), and
// `settings` are further -D arguments, which override those before them.
command_result configure_consumer(const std::string& prefix_path, const fs::path& build_dir,
                                  const fs::path& app_dir, const std::string& version = "",
                                  const std::vector<std::string>& settings = {});

// The line with which a configured consumer names the package it found in `tree`.
std::string found_package_line(const fs::path& tree);

// What a consumer program logs when built through `built_through` for the
// architecture under test ("built through pkg-config as a 64-bit program").
std::string consumer_message(const std::string& built_through);

// Checks that the consumer program, run in box from its folder "app", wrote
// that one line on each of the three outputs.
void expect_consumer_line_on_every_output(const wine_test::sandbox& box,
                                          const wine_test::run_result& ran,
                                          const std::string& built_through);

// The name of the release archive, quorrel-<version>-<platform>.zip.
std::string archive_name();

// Packs the build tree `build` with CPack into `dir` and returns the archive;
// `source_date`, when given, is the SOURCE_DATE_EPOCH of the run.
fs::path packed_archive(const fs::path& dir, const fs::path& build = QUORREL_CROSS_TREE,
                        const std::string& source_date = "");

// Packs the cross build with CPack into `work`/archive, unpacks the archive into
// `work`/unpacked and returns the tree inside it.
fs::path unpacked_archive(const fs::path& work);

// The two trees a user gets: `cmake --install`, and the release archive unpacked.
struct tree_source {
  const char* name;
  std::function<fs::path(const wine_test::sandbox&)> make;
};
extern const tree_source tree_sources[2];

// Every regular file below root, as paths relative to it with '/', sorted.
std::vector<std::string> files_below(const fs::path& root);

}  // namespace package_test
