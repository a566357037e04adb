// quorrel.dll's version resource as GetFileVersionInfoW and VerQueryValueW give
// it under Wine: the numbers come from the build's one version.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "package_run.h"

namespace {

using namespace wine_test;

TEST(version_resource, reads_back_through_the_version_api) {
  sandbox box;
  box.install({"version_host.exe"});
  run_options options;
  options.under_debugger = false;
  run_result ran = run(box, "version_host.exe", options);
  ASSERT_EQ(ran.exit_code, 0) << ran.standard_output;
  const std::string version = QUORREL_VERSION;
  EXPECT_EQ(split_lines(ran.standard_output, "\r\n"),
            (std::vector<std::string>{
                "fixed=" + version + ".0",
                "FileVersion=" + version,
                "ProductVersion=" + version,
                "ProductName=quorrel",
                "FileDescription=Process-wide logging library for Windows programs",
                "LegalCopyright=Copyright (c) 2026 the quorrel developers, MIT License",
            }));
}

}  // namespace
