// The tree a user receives, installed or unpacked from the release archive:
// exactly the expected files, and no absolute path inside them, so that it
// works wherever it lies.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "package_run.h"

namespace {

using namespace package_test;
using wine_test::read_file;
using wine_test::sandbox;

const std::vector<std::string> expected_files = {
    "bin/quorrel-view.exe", "bin/quorrel.dll",
    "include/quorrel.h",
    "lib/cmake/quorrel/quorrelConfig.cmake",
    "lib/cmake/quorrel/quorrelConfigVersion.cmake",
    "lib/libquorrel.dll.a",
    "lib/pkgconfig/quorrel.pc",
    "lib/quorrel.lib",
    "share/doc/quorrel/LICENSE",
    "share/doc/quorrel/README.md",
    "share/doc/quorrel/examples/demo_host.c",
    "share/doc/quorrel/examples/loader_host.c",
    "share/doc/quorrel/examples/threads_host.cpp",
};

struct tree_source {
  const char* name;
  std::function<fs::path(const sandbox&)> make;
};

const tree_source tree_sources[] = {
    {"install", [](const sandbox& box) { return install_tree(box / "tree"); }},
    {"archive", [](const sandbox& box) { return unpacked_archive(box.dir()); }},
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
    for (const char* text_file : {"lib/cmake/quorrel/quorrelConfig.cmake",
                                  "lib/cmake/quorrel/quorrelConfigVersion.cmake",
                                  "lib/pkgconfig/quorrel.pc"}) {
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
  EXPECT_TRUE(fs::is_regular_file(box / "archive" / archive_name()))
      << "expected " << archive_name();
}

}  // namespace
