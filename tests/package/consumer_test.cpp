// Programs of a user, built against an installed or unpacked quorrel tree the
// three ways the tree offers (CMake package, pkg-config, quorrel.lib with an
// MSVC-style compiler and linker), then run under Wine: their line must reach
// the debugger channel, standard output and the log file.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "output_lines.h"
#include "package_run.h"

namespace {

using namespace package_test;
using namespace wine_test;

const fs::path consumer_sources = fs::path(QUORREL_SOURCE_DIR) / "tests/package/consumer";

// Each builder puts app.exe and quorrel.dll into `app_dir`.
using builder = command_result (*)(const fs::path& tree, const fs::path& work,
                                   const fs::path& app_dir);

command_result build_with_cmake(const fs::path& tree, const fs::path& work,
                                const fs::path& app_dir) {
  command_result configured = configure_consumer(tree.string(), work / "build", app_dir);
  if (configured.exit_code != 0) return configured;
  // The package found must be the tree's own, not one elsewhere on the machine.
  if (configured.output.find(found_package_line(tree)) == std::string::npos)
    return {1, configured.output};
  return run_command({QUORREL_CMAKE, "--build", (work / "build").string()});
}

// pkg-config restricted to the tree's own .pc folder.
command_result ask_pkg_config(const fs::path& tree, const std::vector<std::string>& question) {
  std::vector<std::string> argv = {"env", "-u", "PKG_CONFIG_PATH", "-u", "PKG_CONFIG_SYSROOT_DIR",
                                   "PKG_CONFIG_LIBDIR=" + (tree / "lib/pkgconfig").string(),
                                   QUORREL_PKG_CONFIG};
  argv.insert(argv.end(), question.begin(), question.end());
  return run_command(argv);
}

std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> found;
  for (std::string word; in >> word;) found.push_back(word);
  return found;
}

command_result build_with_pkg_config(const fs::path& tree, const fs::path&,
                                     const fs::path& app_dir) {
  command_result flags = ask_pkg_config(tree, {"--cflags", "--libs", "quorrel"});
  command_result bindir = ask_pkg_config(tree, {"--variable=bindir", "quorrel"});
  if (flags.exit_code != 0) return flags;
  if (bindir.exit_code != 0) return bindir;
  std::vector<std::string> compile = {QUORREL_CROSS_CC, "-Wall", "-Werror",
                                      (consumer_sources / "consumer.c").string(),
                                      "-DCONSUMER_BUILD=\"pkg-config\"", "-o",
                                      (app_dir / "app.exe").string()};
  for (const auto& flag : words(flags.output)) compile.push_back(flag);
  command_result compiled = run_command(compile);
  if (compiled.exit_code != 0) return compiled;
  return run_command({"cp", words(bindir.output).at(0) + "/quorrel.dll", app_dir.string()});
}

// clang-cl and lld-link as MSVC's cl and link would be used, with no C run-time:
// kernel32 comes from an import library made here for the one function needed.
command_result build_msvc_style(const fs::path& tree, const fs::path& work,
                                const fs::path& app_dir) {
  std::ofstream(work / "kernel32.def") << "LIBRARY kernel32.dll\nEXPORTS\n" QUORREL_EXIT_PROCESS "\n";
  command_result step = run_command({QUORREL_LLVM_DLLTOOL, "-m", QUORREL_DLLTOOL_MACHINE, "-k", "-d",
                                     (work / "kernel32.def").string(), "-l",
                                     (work / "kernel32.lib").string()});
  if (step.exit_code != 0) return step;
  step = run_command({QUORREL_CLANG_CL, "--target=" QUORREL_MSVC_TARGET, "/nologo", "/W4", "/WX",
                      "/GS-", "/Zl", "/imsvc", QUORREL_SAL_DIR, "/I", (tree / "include").string(),
                      "/DCONSUMER_BUILD=\"quorrel.lib\"", "/Fo" + (work / "").string(), "/c", "--",
                      (consumer_sources / "consumer.c").string(),
                      (consumer_sources / "msvc_entry.c").string()});
  if (step.exit_code != 0) return step;
  step = run_command({QUORREL_LLD_LINK, "/nologo", "/subsystem:console", "/entry:msvc_entry",
                      "/nodefaultlib", (work / "consumer.obj").string(),
                      (work / "msvc_entry.obj").string(), (tree / "lib/quorrel.lib").string(),
                      (work / "kernel32.lib").string(), "/out:" + (app_dir / "app.exe").string()});
  if (step.exit_code != 0) return step;
  return run_command({"cp", (tree / "bin/quorrel.dll").string(), app_dir.string()});
}

struct consumer_case {
  const char* name;
  bool from_archive;  // else from `cmake --install`
  builder build;
  const char* built_through;
};

const consumer_case consumer_cases[] = {
    {"cmake_package", false, build_with_cmake, "the CMake package"},
    {"pkg_config", false, build_with_pkg_config, "pkg-config"},
    {"msvc_import_library", false, build_msvc_style, "quorrel.lib"},
    {"cmake_package_from_archive", true, build_with_cmake, "the CMake package"},
    {"pkg_config_from_archive", true, build_with_pkg_config, "pkg-config"},
    {"msvc_import_library_from_archive", true, build_msvc_style, "quorrel.lib"},
};

void PrintTo(const consumer_case& which, std::ostream* out) { *out << which.name; }

class consumer : public testing::TestWithParam<consumer_case> {};

TEST_P(consumer, builds_and_logs_to_every_output) {
  const consumer_case& which = GetParam();
  sandbox box;
  fs::path tree = which.from_archive ? unpacked_archive(box.dir()) : install_tree(box / "tree");
  fs::create_directories(box / "app");
  command_result built = which.build(tree, box.dir(), box / "app");
  ASSERT_EQ(built.exit_code, 0) << built.output;

  run_options options;
  options.program_dir = "app";
  run_result ran = run(box, "app.exe", options);
  ASSERT_EQ(ran.exit_code, 0) << read_file(box / "wine-stderr.txt");

  // The same one line on each of the three outputs.
  std::string message = consumer_message(which.built_through);
  const std::pair<const char*, std::vector<std::string>> outputs[] = {
      {"standard output", standard_output_lines(ran.standard_output)},
      {"debugger channel", debugger_lines(ran.debugger_strings)},
      {"log file", file_lines(only_file(box / "app/log"))},
  };
  for (const auto& [output, lines] : outputs) {
    ASSERT_EQ(lines.size(), 1u) << output;
    EXPECT_TRUE(is_line(lines[0], "INFO", "consumer", message)) << output << ": " << lines[0];
  }
}

INSTANTIATE_TEST_SUITE_P(trees, consumer, testing::ValuesIn(consumer_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(cmake_package, serves_its_own_major_version_only) {
  struct request {
    const char* version;  // as passed to find_package; "" asks for none
    bool found;
  };
  const request requests[] = {
      {"", true}, {"0.1", true}, {QUORREL_VERSION, true}, {"0.2", false}, {"1.0", false},
  };
  sandbox box;
  fs::path tree = install_tree(box / "tree");
  for (const request& asked : requests) {
    fs::path build_dir = box / (std::string("build-") + asked.version);
    command_result configured =
        configure_consumer(tree.string(), build_dir, box / "app", asked.version);
    EXPECT_EQ(configured.exit_code == 0, asked.found)
        << "find_package(quorrel " << asked.version << ")\n" << configured.output;
  }
}

// The version file's verdict on projects of every architecture, read with the
// variables that a project's compilers set: pointer size, and the target that
// compilers of the MSVC family name.
TEST(cmake_package, refuses_a_project_of_another_architecture) {
  struct project {
    const char* pointer_size;  // "" for a project that enables no language
    const char* c_target;
    const char* cxx_target;
    const char* refusal;       // nullptr: the tree suits the project
  };
  const bool wide = QUORREL_WINDOWS_POINTER_BITS == 64;
  const char* own_size = wide ? "8" : "4";
  std::vector<project> projects = {
      {own_size, "", "", nullptr},
      {"", "", "", nullptr},
      {own_size, wide ? "x64" : "X86", "", nullptr},
      {wide ? "4" : "8", "", "", wide ? "which a 32-bit project cannot use; put the 32-bit"
                                      : "which a 64-bit project cannot use; put the 64-bit"},
      {own_size, wide ? "ARM64" : "ARMV7", "",
       wide ? "which a project for ARM64 cannot use" : "which a project for ARMV7 cannot use"},
      {own_size, "", "ARM64", "which a project for ARM64 cannot use"},
  };
  if (wide) projects.push_back({"8", "ARM64EC", "", nullptr});  // loads x64 DLLs

  sandbox box;
  fs::path version_file = install_tree(box / "tree") / "lib/cmake/quorrel/quorrelConfigVersion.cmake";
  for (const project& asked : projects) {
    std::ofstream(box / "ask.cmake")
        << "set(CMAKE_SIZEOF_VOID_P \"" << asked.pointer_size << "\")\n"
        << "set(CMAKE_C_COMPILER_ARCHITECTURE_ID \"" << asked.c_target << "\")\n"
        << "set(CMAKE_CXX_COMPILER_ARCHITECTURE_ID \"" << asked.cxx_target << "\")\n"
        << "include(\"" << version_file.string() << "\")\n"
        << "message(\"unsuitable=[${PACKAGE_VERSION_UNSUITABLE}] ${PACKAGE_VERSION}\")\n";
    command_result verdict = run_command({QUORREL_CMAKE, "-P", (box / "ask.cmake").string()});
    std::string context = std::string("pointer size '") + asked.pointer_size + "', targets '" +
                          asked.c_target + "' '" + asked.cxx_target + "'\n" + verdict.output;
    EXPECT_EQ(verdict.exit_code, 0) << context;
    if (asked.refusal == nullptr) {
      EXPECT_EQ(verdict.output, std::string("unsuitable=[] ") + QUORREL_VERSION + "\n") << context;
    } else {
      EXPECT_EQ(verdict.output.rfind("unsuitable=[TRUE] ", 0), 0u) << context;
      EXPECT_NE(verdict.output.find(asked.refusal), std::string::npos) << context;
    }
  }
}

// pkg-config cannot choose a tree by architecture, so the file says which one it is.
TEST(pkg_config_file, states_the_version_and_the_architecture) {
  const std::string bits = std::to_string(QUORREL_WINDOWS_POINTER_BITS);
  const std::pair<std::vector<std::string>, std::string> answers[] = {
      {{"--modversion", "quorrel"}, std::string(QUORREL_VERSION) + "\n"},
      {{"--variable=platform", "quorrel"}, "win" + bits + "\n"},
  };
  sandbox box;
  fs::path tree = install_tree(box / "tree");
  for (const auto& [question, answer] : answers)
    EXPECT_EQ(ask_pkg_config(tree, question).output, answer) << question[0];
  command_result listed = ask_pkg_config(tree, {"--list-all"});
  EXPECT_NE(listed.output.find("(" + bits + "-bit x86"), std::string::npos) << listed.output;
}

}  // namespace
