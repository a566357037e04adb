// quorrel-view.exe as a debugger under Wine, in each pairing of the viewer's
// and the program's bitness that can run: breakpoints passed on exactly as
// without a debugger, except the loader's; no handle kept per thread or per
// process; arguments that reach the program unit for unit; a 64-bit program
// refused by the 32-bit viewer.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "viewer_run.h"
#include "wine_run.h"

namespace {

using namespace wine_test;

fs::path bin_of(int bits) { return bits == 32 ? windows_bin() : fs::path(QUORREL_WIN64_BIN); }
bool built(int bits) { return bits == 32 || !std::string(QUORREL_WIN64_BIN).empty(); }

// The programs of one bitness in the sandbox, the viewer of the same or the
// other bitness in viewer/ (where the programs are not: the viewer finds them
// in the current folder).
struct pairing {
  int viewer_bits;
  int program_bits;
  std::string name() const {
    return std::to_string(viewer_bits) + "-bit viewer, " + std::to_string(program_bits) +
           "-bit program";
  }
};
const pairing debuggable[] = {{32, 32}, {64, 64}, {64, 32}};
const std::string viewer = "viewer/quorrel-view.exe";

void install_viewer(const sandbox& box, int bits) {
  fs::create_directories(box / "viewer");
  fs::copy_file(bin_of(bits) / "quorrel-view.exe", box / viewer,
                fs::copy_options::overwrite_existing);
}

TEST(view_debugger, breakpoints_in_a_static_imports_dllmain_as_without_a_debugger) {
  for (const pairing& p : debuggable) {
    if (!built(p.viewer_bits) || !built(p.program_bits)) continue;
    SCOPED_TRACE(p.name());
    sandbox box(bin_of(p.program_bits));
    box.install({"view_breakpoint_host.exe", "view_breakpoint_dll.dll"});
    install_viewer(box, p.viewer_bits);
    // With its own handler the DLL takes its breakpoint and main runs; without
    // one the program dies of it. Under Wine the loader's breakpoint follows
    // the DllMain: a viewer that took the first breakpoint for the loader's
    // would swallow the DLL's and hand the loader's to the program. Under
    // Wine DebugBreak() breaks in ntdll's DbgBreakPoint, as the loader does.
    for (std::string mode : {"with-handler", "without-handler"}) {
      for (std::string how : {"int3", "through-debugbreak"}) {
        SCOPED_TRACE(mode + " " + how);
        program_result alone = run_wine(box, "view_breakpoint_host.exe", {mode, how});
        program_result viewed = run_wine(
            box, viewer, {"--output", "view.txt", "--", "view_breakpoint_host.exe", mode, how});
        EXPECT_EQ(viewed.exit_code, alone.exit_code);
        EXPECT_EQ(viewed.standard_output, alone.standard_output);
        if (mode == "with-handler") {
          EXPECT_EQ(alone.exit_code, 0);
          EXPECT_EQ(alone.standard_output, "main runs; the handler took 1 breakpoint(s)\r\n");
        } else {
          EXPECT_NE(alone.exit_code, 0);
          EXPECT_EQ(alone.standard_output, "");
        }
      }
    }
  }
}

// "handles before B after A" from view_probe, counted at synchronisation points.
void expect_no_handle_kept(const program_result& result) {
  std::smatch counts;
  ASSERT_TRUE(std::regex_search(result.standard_output, counts,
                                std::regex("handles before ([0-9]+) after ([0-9]+)")))
      << result.standard_output << result.standard_error;
  EXPECT_GT(std::stol(counts[1]), 0);
  EXPECT_LE(std::stol(counts[2]), std::stol(counts[1])) << counts[0];
}

TEST(view_debugger, no_handle_kept_for_threads_or_processes_that_ended) {
  for (const pairing& p : debuggable) {
    if (!built(p.viewer_bits) || !built(p.program_bits)) continue;
    SCOPED_TRACE(p.name());
    sandbox box(bin_of(p.program_bits));
    box.install({"view_probe.exe"});
    install_viewer(box, p.viewer_bits);
    {
      SCOPED_TRACE("500 threads");
      program_result result =
          run_wine(box, viewer, {"--output", "view.txt", "--", "view_probe.exe", "threads", "500"});
      EXPECT_EQ(result.exit_code, 0);
      expect_no_handle_kept(result);
    }
    {
      SCOPED_TRACE("100 processes followed");
      program_result result =
          run_wine(box, viewer,
                   {"--children", "--output", "view.txt", "--", "view_probe.exe", "children", "100"});
      EXPECT_EQ(result.exit_code, 0);
      expect_no_handle_kept(result);
    }
  }
}

TEST(view_debugger, arguments_reach_the_program_as_utf16_units) {
  for (const pairing& p : debuggable) {
    if (!built(p.viewer_bits) || !built(p.program_bits)) continue;
    SCOPED_TRACE(p.name());
    sandbox box(bin_of(p.program_bits));
    box.install({"view_probe.exe"});
    install_viewer(box, p.viewer_bits);
    // No Unix command line carries an unpaired surrogate: view_probe starts
    // the viewer (or, to compare, itself) with a wide command line.
    program_result alone = run_wine(box, "view_probe.exe", {"launch", "-"});
    program_result viewed = run_wine(box, "view_probe.exe", {"launch", "viewer\\quorrel-view.exe"});
    EXPECT_EQ(alone.standard_output, "arg 0061 d800 0062\r\narg 0078 0020 dc00\r\narg dbff\r\n");
    EXPECT_EQ(viewed.standard_output, alone.standard_output) << viewed.standard_error;
    EXPECT_EQ(viewed.exit_code, 0);
  }
}

TEST(view_debugger, a_32_bit_viewer_refuses_a_64_bit_program) {
  if (!built(64)) GTEST_SKIP() << "no win64 build to take a 64-bit program from";
  sandbox box(bin_of(64));
  box.install({"view_host.exe"});
  install_viewer(box, 32);
  program_result result = run_wine(box, viewer, {"--", "view_host.exe", "0", "1"});
  EXPECT_EQ(result.exit_code, 126);
  EXPECT_EQ(result.standard_error,
            "quorrel-view: view_host.exe is a 64-bit program and this quorrel-view is 32-bit: run "
            "it with the 64-bit quorrel-view.exe (from the win64 package)\r\n");
  EXPECT_EQ(result.standard_output, "");  // none of the program ran
}

}  // namespace
