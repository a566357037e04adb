// Programs of a user, built against an installed or unpacked quorrel tree the
// three ways the tree offers (CMake package, pkg-config, quorrel.lib with an
// MSVC-style compiler and linker), then run under Wine: their line must reach
// the debugger channel, standard output and the log file.
#include <gtest/gtest.h>

#include <fstream>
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

// The README's commands as a user types them into a shell, with the tree's
// .pc folder alone on the path. pkg-config puts a backslash before each byte of
// a path that a shell could take apart (a space, a ';', every byte of a
// non-ASCII name); xargs reads those escapes back.
command_result build_with_pkg_config(const fs::path& tree, const fs::path& work,
                                     const fs::path& app_dir) {
  fs::create_directories(work / "no-system-pc");
  return run_command(
      {"env", "-u", "PKG_CONFIG_SYSROOT_DIR", "PKG_CONFIG_LIBDIR=" + (work / "no-system-pc").string(),
       "sh", "-c",
       "export PKG_CONFIG_PATH=\"$1/lib/pkgconfig\" && cd \"$2\" &&\n"
       "pkg-config --cflags --libs quorrel | xargs \"$3\" -Wall -Werror \"$4\" \"$5\" -o app.exe &&\n"
       "pkg-config --variable=bindir quorrel | xargs -I{} cp {}/quorrel.dll .",
       "build", tree.string(), app_dir.string(), QUORREL_CROSS_CC,
       (consumer_sources / "consumer.c").string(), "-DCONSUMER_BUILD=\"pkg-config\""});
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
  const char* folder; // the folder in the sandbox that holds the tree ("" for none)
  builder build;
  const char* built_through;
};

// Folders as Windows users have them: a name outside ASCII, spaces,
// parentheses, brackets and shell characters, and for all but CMake a ';' too (CMake
// splits its lists there, so no CMake path can name such a folder).
const char* const odd_folder = "Données ünï (x86) & co $1";
const char* const odd_folder_with_semicolon = "Données ünï; (x86) [1] & co $1";

const consumer_case consumer_cases[] = {
    {"cmake_package", false, "", build_with_cmake, "the CMake package"},
    {"pkg_config", false, "", build_with_pkg_config, "pkg-config"},
    {"msvc_import_library", false, "", build_msvc_style, "quorrel.lib"},
    {"cmake_package_from_archive", true, "", build_with_cmake, "the CMake package"},
    {"pkg_config_from_archive", true, "", build_with_pkg_config, "pkg-config"},
    {"msvc_import_library_from_archive", true, "", build_msvc_style, "quorrel.lib"},
    {"cmake_package_in_a_folder_of_non_ascii_name", false, odd_folder, build_with_cmake,
     "the CMake package"},
    {"pkg_config_in_a_folder_with_a_semicolon", false, odd_folder_with_semicolon,
     build_with_pkg_config, "pkg-config"},
    {"pkg_config_from_archive_in_a_folder_with_a_semicolon", true, odd_folder_with_semicolon,
     build_with_pkg_config, "pkg-config"},
    {"msvc_import_library_in_a_folder_with_a_semicolon", false, odd_folder_with_semicolon,
     build_msvc_style, "quorrel.lib"},
};

void PrintTo(const consumer_case& which, std::ostream* out) { *out << which.name; }

class consumer : public testing::TestWithParam<consumer_case> {};

TEST_P(consumer, builds_and_logs_to_every_output) {
  const consumer_case& which = GetParam();
  sandbox box;
  fs::path place = box / which.folder;
  fs::path tree = which.from_archive ? unpacked_archive(place) : install_tree(place / "tree");
  fs::create_directories(box / "app");
  command_result built = which.build(tree, box.dir(), box / "app");
  ASSERT_EQ(built.exit_code, 0) << built.output;

  run_options options;
  options.program_dir = "app";
  run_result ran = run(box, "app.exe", options);
  ASSERT_EQ(ran.exit_code, 0) << read_file(box / "wine-stderr.txt");

  expect_consumer_line_on_every_output(box, ran, which.built_through);
}

INSTANTIATE_TEST_SUITE_P(trees, consumer, testing::ValuesIn(consumer_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// While the major version is 0 a minor version may break the one before it:
// a tree serves a request for its own major and minor version only.
TEST(cmake_package, serves_its_own_minor_version_only_while_at_0) {
  struct request {
    const char* tree_version;  // "" for this build's; else its version file rewritten
    const char* version;       // as passed to find_package; "" asks for none
    bool found;
  };
  const request requests[] = {
      {"", "", true},          {"", "0.1", true},      {"", QUORREL_VERSION, true},
      {"", "0.1...<0.2", true}, {"", "0.0", false},    {"", "0.2", false},
      {"", "1.0", false},      {"0.2.0", "0.1", false}, {"0.1.7", "0.1", true},
  };
  sandbox box;
  for (const request& asked : requests) {
    std::string label = std::string("tree ") + (*asked.tree_version ? asked.tree_version : QUORREL_VERSION) +
                        ", find_package(quorrel " + asked.version + ")";
    fs::path work = box / ("r" + std::to_string(&asked - requests));
    fs::path tree = install_tree(work / "tree");
    if (*asked.tree_version) {
      fs::path version_file = tree / "lib/cmake/quorrel/quorrelConfigVersion.cmake";
      std::string text = read_file(version_file);
      for (std::size_t at; (at = text.find(QUORREL_VERSION)) != std::string::npos;)
        text.replace(at, std::string(QUORREL_VERSION).size(), asked.tree_version);
      std::ofstream(version_file, std::ios::binary | std::ios::trunc) << text;
    }
    command_result configured =
        configure_consumer(tree.string(), work / "build", work / "app", asked.version);
    EXPECT_EQ(configured.exit_code == 0, asked.found) << label << "\n" << configured.output;
  }
}

// quorrel has no components: one asked for as required fails, as
// check_required_components makes it, and says so; an optional one does not.
TEST(cmake_package, fails_for_an_unknown_required_component) {
  struct request {
    const char* arguments;
    bool found;
  };
  const request requests[] = {
      {"COMPONENTS;nosuch", false},
      {"OPTIONAL_COMPONENTS;nosuch", true},
  };
  sandbox box;
  fs::path tree = install_tree(box / "tree");
  for (const request& asked : requests) {
    fs::path work = box / ("r" + std::to_string(&asked - requests));
    command_result configured =
        configure_consumer(tree.string(), work / "build", work / "app", "",
                           {std::string("-DQUORREL_REQUESTED_COMPONENTS=") + asked.arguments});
    EXPECT_EQ(configured.exit_code == 0, asked.found) << asked.arguments << "\n" << configured.output;
    if (!asked.found)
      EXPECT_NE(configured.output.find("quorrel has no components (asked for: nosuch)"),
                std::string::npos)
          << configured.output;
  }
}

// A project for Linux given the Windows tree would link a program that cannot
// run; it is refused at configure, with the reason.
TEST(cmake_package, refuses_a_linux_project_at_configure) {
  sandbox box;
  fs::path tree = install_tree(box / "tree");
  command_result configured = configure_consumer(tree.string(), box / "build", box / "app", "",
                                                 {"-DCMAKE_TOOLCHAIN_FILE="});
  EXPECT_NE(configured.exit_code, 0) << configured.output;
  EXPECT_NE(configured.output.find("a Windows DLL, which a project for Linux cannot use"),
            std::string::npos)
      << configured.output;
  EXPECT_FALSE(fs::exists(box / "build/build.ninja")) << "configure went on";
}

// The library's own build with a compiler of the MSVC family stops at
// configure with one line that says what builds the library and how MSVC
// programs take it, instead of failing later inside Ninja.
TEST(library_build, an_msvc_style_compiler_is_told_at_configure_what_builds_it) {
  sandbox box;
  command_result configured = run_command(
      {QUORREL_CMAKE, "-S", QUORREL_SOURCE_DIR, "-B", (box / "build").string(), "-G", "Ninja",
       "-DCMAKE_SYSTEM_NAME=Windows", "-DCMAKE_C_COMPILER=" QUORREL_CLANG_CL,
       "-DCMAKE_CXX_COMPILER=" QUORREL_CLANG_CL, "-DCMAKE_C_COMPILER_TARGET=" QUORREL_MSVC_TARGET,
       "-DCMAKE_CXX_COMPILER_TARGET=" QUORREL_MSVC_TARGET, "-DCMAKE_LINKER=" QUORREL_LLD_LINK,
       // No Microsoft libraries here: the compiler checks compile without linking.
       "-DCMAKE_TRY_COMPILE_TARGET_TYPE=STATIC_LIBRARY"});
  EXPECT_NE(configured.exit_code, 0) << configured.output;
  std::string line;
  for (const std::string& each : split_lines(configured.output, "\n"))
    if (each.find("quorrel.dll is built by mingw-w64 gcc or clang") != std::string::npos) line = each;
  EXPECT_NE(line.find("cmake --preset win32"), std::string::npos) << configured.output;
  EXPECT_NE(line.find("lib/quorrel.lib"), std::string::npos) << configured.output;
  EXPECT_FALSE(fs::exists(box / "build/build.ninja")) << "configure went on";
}

// The version file's verdict on projects of every architecture, read with the
// variables that a project's compilers set: pointer size, and the target that
// compilers of the MSVC family name.
TEST(cmake_package, refuses_a_project_of_another_architecture) {
  struct project {
    const char* system;        // CMAKE_SYSTEM_NAME; "" as in a script
    const char* pointer_size;  // "" for a project that enables no language
    const char* c_target;
    const char* cxx_target;
    const char* refusal;       // nullptr: the tree suits the project
  };
  const bool wide = QUORREL_WINDOWS_POINTER_BITS == 64;
  const char* own_size = wide ? "8" : "4";
  const char* other_size = wide ? "4" : "8";
  std::vector<project> projects = {
      {"Windows", own_size, "", "", nullptr},
      {"Windows", "", "", "", nullptr},
      {"", own_size, "", "", nullptr},
      {"Windows", own_size, wide ? "x64" : "X86", "", nullptr},
      {"Windows", other_size, "", "", wide ? "which a 32-bit project cannot use; put the 32-bit"
                                           : "which a 64-bit project cannot use; put the 64-bit"},
      {"Windows", own_size, wide ? "ARM64" : "ARMV7", "",
       wide ? "which a project for ARM64 cannot use" : "which a project for ARMV7 cannot use"},
      {"Windows", own_size, "", "ARM64", "which a project for ARM64 cannot use"},
      // Cygwin and MSYS2 programs are Windows programs that load DLLs.
      {"CYGWIN", own_size, "", "", nullptr},
      {"MSYS", own_size, "", "", nullptr},
      {"Linux", own_size, "", "", "a Windows DLL, which a project for Linux cannot use"},
      {"Linux", other_size, "", "", "a Windows DLL, which a project for Linux cannot use"},
      {"Darwin", own_size, "", "", "a Windows DLL, which a project for Darwin cannot use"},
  };
  if (wide) projects.push_back({"Windows", "8", "ARM64EC", "", nullptr});  // loads x64 DLLs

  sandbox box;
  fs::path version_file = install_tree(box / "tree") / "lib/cmake/quorrel/quorrelConfigVersion.cmake";
  for (const project& asked : projects) {
    std::ofstream(box / "ask.cmake")
        << "set(CMAKE_SYSTEM_NAME \"" << asked.system << "\")\n"
        << "set(CMAKE_SIZEOF_VOID_P \"" << asked.pointer_size << "\")\n"
        << "set(CMAKE_C_COMPILER_ARCHITECTURE_ID \"" << asked.c_target << "\")\n"
        << "set(CMAKE_CXX_COMPILER_ARCHITECTURE_ID \"" << asked.cxx_target << "\")\n"
        << "include(\"" << version_file.string() << "\")\n"
        << "message(\"unsuitable=[${PACKAGE_VERSION_UNSUITABLE}] ${PACKAGE_VERSION}\")\n";
    command_result verdict = run_command({QUORREL_CMAKE, "-P", (box / "ask.cmake").string()});
    std::string context = std::string("system '") + asked.system + "', pointer size '" +
                          asked.pointer_size + "', targets '" +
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
