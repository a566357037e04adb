// Host commands and quorrel trees for the package tests; see package_run.h.
#include "package_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sys/wait.h>
#include <utility>

#include "output_lines.h"

namespace package_test {
namespace {

// Long enough for a CMake configure and build of a small project on a loaded machine.
constexpr const char* command_time_limit = "240";

// Makes one shell word that the shell takes literally. A single quote can't stand inside single
// quotes, so it closes them, adds an escaped quote and reopens them: it's becomes 'it'\''s'. An
// empty word becomes '' and so still counts as an argument.
std::string quoted(const std::string& word) {
  std::string text = "'";
  for (char c : word) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return text + "'";
}

}  // namespace

command_result run_command(const std::vector<std::string>& argv) {
  // When the limit passes, timeout ends the command and itself exits with 124, which reaches the
  // caller as exit_code.
  std::string command = std::string("timeout ") + command_time_limit;
  for (const auto& word : argv) command += " " + quoted(word);
  // With empty input, a command that asks a question reads end of file instead of waiting for the
  // time limit.
  command += " 2>&1 < /dev/null";
  command_result result;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char chunk[4096];
  // The pipe is drained before pclose waits for the command, which would otherwise block once its
  // output filled the pipe.
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;)
    result.output.append(chunk, got);
  int status = pclose(pipe);
  // A shell ended by a signal has no exit status, so it counts as -1, the same as a failed popen.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

fs::path install_tree(const fs::path& prefix, const fs::path& cross_tree) {
  command_result installed =
      run_command({QUORREL_CMAKE, "--install", cross_tree.string(), "--prefix", prefix.string()});
  // A failure is recorded but doesn't stop the caller, which still gets the prefix and may find
  // the tree incomplete.
  EXPECT_EQ(installed.exit_code, 0) << installed.output;
  return prefix;
}

command_result configure_consumer(const std::string& prefix_path, const fs::path& build_dir,
                                  const fs::path& app_dir, const std::string& version,
                                  const std::vector<std::string>& settings) {
  // The two registry switches keep find_package from picking up a quorrel that some other build
  // registered on this machine.
  std::vector<std::string> argv = {QUORREL_CMAKE, "-S", QUORREL_SOURCE_DIR "/tests/package/consumer",
                                   "-B", build_dir.string(), "-G", "Ninja",
                                   "-DCMAKE_BUILD_TYPE=Release",
                                   "-DCMAKE_TOOLCHAIN_FILE=" QUORREL_CROSS_TOOLCHAIN,
                                   "-DCMAKE_PREFIX_PATH=" + prefix_path,
                                   "-DCMAKE_FIND_PACKAGE_NO_PACKAGE_REGISTRY=ON",
                                   "-DCMAKE_FIND_PACKAGE_NO_SYSTEM_PACKAGE_REGISTRY=ON",
                                   "-DCMAKE_RUNTIME_OUTPUT_DIRECTORY=" + app_dir.string(),
                                   "-DQUORREL_REQUESTED_VERSION=" + version};
  // These go last because CMake lets a later -D replace an earlier one for the same variable.
  argv.insert(argv.end(), settings.begin(), settings.end());
  return run_command(argv);
}

std::string found_package_line(const fs::path& tree) {
  return "quorrel package: " + (tree / "lib/cmake/quorrel").string();
}

std::string consumer_message(const std::string& built_through) {
  return "built through " + built_through + " as a " +
         std::to_string(QUORREL_WINDOWS_POINTER_BITS) + "-bit program";
}

void expect_consumer_line_on_every_output(const wine_test::sandbox& box,
                                          const wine_test::run_result& ran,
                                          const std::string& built_through) {
  using namespace wine_test;
  std::string message = consumer_message(built_through);
  const std::pair<const char*, std::vector<std::string>> outputs[] = {
      {"standard output", standard_output_lines(ran.standard_output)},
      {"debugger channel", debugger_lines(ran.debugger_strings)},
      {"log file", file_lines(only_file(box / "app/log"))},
  };
  // A wrong line count ends the whole check, since lines[0] may not exist; the outputs after it
  // then go unchecked. A wrong line is only recorded, and the loop goes on.
  for (const auto& [output, lines] : outputs) {
    ASSERT_EQ(lines.size(), 1u) << output;
    EXPECT_TRUE(is_line(lines[0], "INFO", "consumer", message)) << output << ": " << lines[0];
  }
}

// Both trees can be made in one sandbox: the first uses "tree", the second "archive" and
// "unpacked".
const tree_source tree_sources[2] = {
    {"install", [](const wine_test::sandbox& box) { return install_tree(box / "tree"); }},
    {"archive", [](const wine_test::sandbox& box) { return unpacked_archive(box.dir()); }},
};

// Version 1.2.3 with platform win64 gives quorrel-1.2.3-win64.zip. packed_archive returns this
// name without looking at what CPack wrote, so the two must agree.
std::string archive_name() {
  return std::string("quorrel-") + QUORREL_VERSION + "-" + QUORREL_PACKAGE_PLATFORM + ".zip";
}

fs::path packed_archive(const fs::path& dir, const fs::path& build,
                        const std::string& source_date) {
  // Clears any SOURCE_DATE_EPOCH inherited from the environment, so that an empty source_date
  // really packs without one.
  std::vector<std::string> argv = {"env", "-u", "SOURCE_DATE_EPOCH"};
  if (!source_date.empty()) argv.push_back("SOURCE_DATE_EPOCH=" + source_date);
  argv.insert(argv.end(), {QUORREL_CPACK, "--config", (build / "CPackConfig.cmake").string(),
                           "-B", dir.string()});
  command_result packed = run_command(argv);
  EXPECT_EQ(packed.exit_code, 0) << packed.output;
  return dir / archive_name();
}

fs::path unpacked_archive(const fs::path& work) {
  fs::path archive = packed_archive(work / "archive");
  fs::path unpacked = work / "unpacked";
  fs::create_directories(unpacked);
  // CMake's tar extracts into the current folder, hence the cd. The word "unpack" fills $0, which
  // makes the folder $1, CMake $2 and the archive $3. The archive's path must be absolute, as it
  // is read after the cd.
  command_result unpacking = run_command(
      {"sh", "-c", "cd \"$1\" && \"$2\" -E tar xf \"$3\"", "unpack", unpacked.string(),
       QUORREL_CMAKE, archive.string()});
  EXPECT_EQ(unpacking.exit_code, 0) << unpacking.output;
  // The archive opens to one folder, named like the archive without ".zip".
  std::string top = archive_name();
  return unpacked / top.substr(0, top.size() - 4);
}

std::vector<std::string> files_below(const fs::path& root) {
  std::vector<std::string> files;
  std::error_code error;
  // With the error code, a missing root gives an empty list instead of an exception, and a failing
  // step ends the walk with the files found so far.
  for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::end(it);
       it.increment(error))
    if (it->is_regular_file()) files.push_back(fs::relative(it->path(), root).generic_string());
  // Directory order is unspecified, so callers can compare lists only once sorted. The order is by
  // character code: bin/quorrel-view.exe comes before bin/quorrel.dll.
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace package_test
