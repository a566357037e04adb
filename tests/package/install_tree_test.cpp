// The tree a user receives, installed or unpacked from the release archive:
// exactly the expected files, and no absolute path inside them, so that it
// works wherever it lies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "package_run.h"

namespace {

using namespace package_test;
using wine_test::read_file;
using wine_test::sandbox;

// A tree built by clang holds the PDBs beside the DLL and the viewer.
const std::vector<std::string> expected_files = {
#if QUORREL_TREE_HAS_PDB
    "bin/quorrel-view.exe", "bin/quorrel-view.pdb", "bin/quorrel.dll", "bin/quorrel.pdb",
#else
    "bin/quorrel-view.exe", "bin/quorrel.dll",
#endif
    "include/quorrel.h",
    "lib/cmake/quorrel/quorrelConfig.cmake",
    "lib/cmake/quorrel/quorrelConfigVersion.cmake",
    "lib/libquorrel.dll.a",
    "lib/pkgconfig/quorrel.pc",
    "lib/quorrel.lib",
    "share/doc/quorrel/CHANGELOG.md",
    "share/doc/quorrel/LICENSE",
    "share/doc/quorrel/README.md",
    "share/doc/quorrel/docs/collecting.md",
    "share/doc/quorrel/docs/design.md",
    "share/doc/quorrel/docs/line-format.md",
    "share/doc/quorrel/docs/performance.md",
    "share/doc/quorrel/examples/demo_host.c",
    "share/doc/quorrel/examples/loader_host.c",
    "share/doc/quorrel/examples/quick_start.c",
    "share/doc/quorrel/examples/quick_start.cpp",
    "share/doc/quorrel/examples/threads_host.cpp",
    "share/quorrel/collect/quorrel-line.regex",
    "share/quorrel/collect/rsyslog-files.conf",
    "share/quorrel/collect/rsyslog-forward.conf",
    "share/quorrel/collect/syslog-ng-files.conf",
};

TEST(install_tree, holds_exactly_the_files_a_user_needs) {
  for (const auto& source : tree_sources) {
    sandbox box;
    EXPECT_EQ(files_below(source.make(box)), expected_files) << source.name;
  }
}

TEST(install_tree, names_no_absolute_path) {
  const std::string absolute_paths[] = {QUORREL_SOURCE_DIR, QUORREL_CROSS_TREE};
  for (const auto& source : tree_sources) {
    sandbox box;
    fs::path tree = source.make(box);
    // The PDBs too: they name sources below a fixed root, not the build's folders.
    std::vector<std::string> files = {"lib/cmake/quorrel/quorrelConfig.cmake",
                                      "lib/cmake/quorrel/quorrelConfigVersion.cmake",
                                      "lib/pkgconfig/quorrel.pc"};
    if (QUORREL_TREE_HAS_PDB) files.insert(files.end(), {"bin/quorrel.pdb", "bin/quorrel-view.pdb"});
    for (const std::string& text_file : files) {
      std::string text = read_file(tree / text_file);
      EXPECT_FALSE(text.empty()) << source.name << ": " << text_file;
      for (const std::string& path : absolute_paths)
        EXPECT_EQ(text.find(path), std::string::npos)
            << source.name << ": " << text_file << " names " << path;
      EXPECT_EQ(text.find(tree.string()), std::string::npos)
          << source.name << ": " << text_file << " names its own place";
    }
  }
}

TEST(release_archive, is_named_after_version_and_platform) {
  sandbox box;
  unpacked_archive(box.dir());
  const std::string expected = std::string("quorrel-") + QUORREL_VERSION + "-win" +
                               std::to_string(QUORREL_WINDOWS_POINTER_BITS) + ".zip";
  EXPECT_EQ(archive_name(), expected);
  EXPECT_TRUE(fs::is_regular_file(box / "archive" / expected)) << "expected " << expected;
}

// The "architecture:" lines that objdump -f prints: one per file, one per
// member of an import library.
std::vector<std::string> architecture_lines(const std::string& output) {
  std::vector<std::string> lines;
  for (const std::string& line : wine_test::split_lines(output, "\n"))
    if (line.rfind("architecture: ", 0) == 0) lines.push_back(line.substr(0, line.find(',')));
  return lines;
}

// A tree holds only programs and libraries of its own architecture: a 64-bit
// tree with the 32-bit DLL inside would link and then fail to load.
TEST(install_tree, holds_binaries_of_its_own_architecture) {
  const std::string architecture = QUORREL_WINDOWS_POINTER_BITS == 64
                                       ? "architecture: i386:x86-64"
                                       : "architecture: i386";
  for (const auto& source : tree_sources) {
    sandbox box;
    fs::path tree = source.make(box);
    for (const char* binary : {"bin/quorrel.dll", "bin/quorrel-view.exe", "lib/libquorrel.dll.a",
                               "lib/quorrel.lib"}) {
      command_result header =
          run_command({QUORREL_WINDOWS_OBJDUMP, "-f", (tree / binary).string()});
      std::vector<std::string> found = architecture_lines(header.output);
      EXPECT_EQ(header.exit_code, 0) << source.name << ": " << binary << "\n" << header.output;
      EXPECT_FALSE(found.empty()) << source.name << ": " << binary << "\n" << header.output;
      for (const std::string& line : found)
        EXPECT_EQ(line, architecture) << source.name << ": " << binary;
    }
  }
}

}  // namespace
