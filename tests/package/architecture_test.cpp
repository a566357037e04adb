// A user's CMake project facing the trees of both architectures: it gets the
// DLL of its own architecture whichever tree comes first on its prefix path,
// and with only the other architecture's tree it fails at configure time with
// a message that says why, instead of linking a DLL its process cannot load.
#include <gtest/gtest.h>

#include <string>

#include "output_lines.h"
#include "package_run.h"

namespace {

using namespace package_test;
using namespace wine_test;

const std::string own_bits = std::to_string(QUORREL_WINDOWS_POINTER_BITS);
// How the other tree's package describes itself.
const std::string other_tree = QUORREL_WINDOWS_POINTER_BITS == 64
                                   ? "the 32-bit x86 quorrel.dll (win32)"
                                   : "the 64-bit x86-64 quorrel.dll (win64)";

TEST(architecture, only_the_other_trees_package_fails_at_configure_and_says_why) {
  sandbox box;
  fs::path other = install_tree(box / "other", QUORREL_OTHER_CROSS_TREE);
  command_result configured = configure_consumer(other.string(), box / "build", box / "app");
  EXPECT_NE(configured.exit_code, 0) << configured.output;
  const std::string why = "this is " + other_tree + ", which a " + own_bits +
                          "-bit project cannot use; put the " + own_bits +
                          "-bit quorrel tree on CMAKE_PREFIX_PATH";
  EXPECT_NE(configured.output.find(why), std::string::npos) << configured.output;
  EXPECT_FALSE(fs::exists(box / "build/build.ninja")) << "configure went on";
}

TEST(architecture, with_both_trees_a_consumer_gets_its_own_whichever_comes_first) {
  struct prefix_order {
    const char* name;
    bool own_first;
  };
  const prefix_order orders[] = {{"own tree first", true}, {"other tree first", false}};
  sandbox box;
  fs::path own = install_tree(box / "own");
  fs::path other = install_tree(box / "other", QUORREL_OTHER_CROSS_TREE);
  for (const prefix_order& order : orders) {
    const fs::path work = box / (order.own_first ? "own-first" : "other-first");
    const std::string prefix_path = order.own_first ? own.string() + ";" + other.string()
                                                    : other.string() + ";" + own.string();
    command_result configured = configure_consumer(prefix_path, work / "build", work / "app");
    ASSERT_EQ(configured.exit_code, 0) << order.name << "\n" << configured.output;
    EXPECT_NE(configured.output.find(found_package_line(own)), std::string::npos)
        << order.name << "\n" << configured.output;
    command_result built = run_command({QUORREL_CMAKE, "--build", (work / "build").string()});
    ASSERT_EQ(built.exit_code, 0) << order.name << "\n" << built.output;

    // The program runs with the DLL copied from the package it found: a DLL of
    // the other architecture would not load at all.
    run_options options;
    options.program_dir = fs::relative(work / "app", box.dir());
    run_result ran = run(box, "app.exe", options);
    ASSERT_EQ(ran.exit_code, 0) << order.name << "\n" << read_file(box / "wine-stderr.txt");
    std::vector<std::string> lines = standard_output_lines(ran.standard_output);
    ASSERT_EQ(lines.size(), 1u) << order.name << "\n" << ran.standard_output;
    EXPECT_TRUE(is_line(lines[0], "INFO", "consumer", consumer_message("the CMake package")))
        << order.name << ": " << lines[0];
  }
}

}  // namespace
