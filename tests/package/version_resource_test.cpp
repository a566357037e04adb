// The version resources of quorrel.dll and quorrel-view.exe as
// GetFileVersionInfoW and VerQueryValueW give them under Wine: the numbers come
// from the build's one version, and each names its architecture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "package_run.h"

namespace {

using namespace wine_test;

// Checks the version resource of each shipped image by running version_host.exe on it in a sandbox
// and comparing what it prints. The table holds the texts that differ between the images, while
// the version and the architecture come from build macros. Each image gets a run of its own with
// no debugger, and its output must match the expected lines exactly and in order.
struct shipped_image {
  const char* file;
  const char* type;
  const char* description;
  const char* internal_name;
};

const shipped_image shipped_images[] = {
    {"quorrel.dll", "dll", "Process-wide logging library for Windows programs", "quorrel"},
    {"quorrel-view.exe", "app", "quorrel-view, viewer of the debugger output channel",
     "quorrel-view"},
};

TEST(version_resource, reads_back_through_the_version_api) {
  sandbox box;
  box.install({"version_host.exe", "quorrel-view.exe"});
  const std::string version = QUORREL_VERSION;
  // Chosen when the test is compiled, so both images must name the architecture this test was
  // built for.
  const std::string architecture =
      QUORREL_WINDOWS_POINTER_BITS == 64 ? "64-bit x86-64" : "32-bit x86";
  for (const shipped_image& image : shipped_images) {
    SCOPED_TRACE(image.file);
    run_options options;
    options.under_debugger = false;
    options.arguments = {image.file};
    run_result ran = run(box, "version_host.exe", options);
    ASSERT_EQ(ran.exit_code, 0) << ran.standard_output;
    EXPECT_EQ(split_lines(ran.standard_output, "\r\n"),
              (std::vector<std::string>{
                  "fixed=" + version + ".0 type=" + image.type,
                  "FileVersion=" + version,
                  "ProductVersion=" + version,
                  "ProductName=quorrel",
                  "FileDescription=" + std::string(image.description) + " (" + architecture + ")",
                  "LegalCopyright=Copyright (c) 2026 the quorrel developers, MIT License",
                  "OriginalFilename=" + std::string(image.file),
                  "InternalName=" + std::string(image.internal_name),
              }));
  }
}

}  // namespace
