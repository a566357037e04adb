// The header's format attribute at work: the cross compiler with -Werror=format
// rejects a zov_write_log call whose argument does not match its format and
// accepts the right call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "package_run.h"

namespace {

using namespace package_test;

TEST(format_check, rejects_an_argument_that_does_not_match_the_format) {
  struct call {
    const char* define;
    bool compiles;
  };
  const call calls[] = {{"-DQUORREL_RIGHT_ARGUMENT", true}, {"-DQUORREL_WRONG_ARGUMENT", false}};
  for (const call& which : calls) {
    command_result compiled = run_command(
        {QUORREL_CROSS_CC, "-fsyntax-only", "-Werror=format", which.define,
         "-I" QUORREL_SOURCE_DIR "/quorrel/include",
         QUORREL_SOURCE_DIR "/tests/package/hosts/format_call.c"});
    EXPECT_EQ(compiled.exit_code == 0, which.compiles) << which.define << "\n" << compiled.output;
    if (!which.compiles)  // and for the right reason
      EXPECT_NE(compiled.output.find("-Werror=format"), std::string::npos) << compiled.output;
  }
}

}  // namespace
