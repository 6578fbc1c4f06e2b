// lumaflash-hid as a user runs it: help, usage errors that name the option (strict
// numbers, options that do not apply to the subcommand), a descriptor file read, and a
// file that is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/updatefile/run_tool.h"

namespace {

// The tool with the given arguments (split at spaces, for these simple cases).
lf::testing::ToolRun RunHid(const std::string& arguments) {
  std::vector<std::string> args;
  std::size_t at = 0;
  while (at < arguments.size()) {
    const std::size_t end = std::min(arguments.find(' ', at), arguments.size());
    if (end > at) {
      args.push_back(arguments.substr(at, end - at));
    }
    at = end + 1;
  }
  return lf::testing::RunTool(LF_HID_TOOL, args);
}

const std::string kDescriptor = std::string(LF_HID_DATA) + "/vendor_feature.rdesc";

TEST(HidToolTest, HelpListsTheExitStatuses) {
  for (const char* help : {"--help", "-h", "caps --help"}) {
    SCOPED_TRACE(help);
    const lf::testing::ToolRun run = RunHid(help);
    EXPECT_EQ(run.exitCode, 0) << (run.out + run.err);
    EXPECT_NE((run.out + run.err).find("Exit status:"), std::string::npos) << (run.out + run.err);
  }
}

TEST(HidToolTest, UsageErrorsExitWithTwoAndNameTheOption) {
  const struct {
    std::string arguments;
    const char* named;
  } cases[] = {
      {"", "subcommand"},
      {"frobnicate", "frobnicate"},
      {"caps " + kDescriptor + " --collection 0x1", "--collection"},
      {"caps " + kDescriptor + " --collection 1x", "--collection"},
      {"caps " + kDescriptor + " --collection -1", "--collection"},

      {"caps " + kDescriptor + " --device /dev/hidraw0", "--device"},
      {"caps --device /dev/hidraw0 --collection 1", "--collection"},
      {"caps", "caps needs FILE"},
      {"list --collection 1", "--collection"},
      {"list --device /dev/hidraw0", "--device"},
      {"list extra", "extra"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const lf::testing::ToolRun run = RunHid(c.arguments);
    EXPECT_EQ(run.exitCode, 2) << (run.out + run.err);
    EXPECT_NE((run.out + run.err).find(c.named), std::string::npos) << (run.out + run.err);
  }
  const lf::testing::ToolRun empty =
      lf::testing::RunTool(LF_HID_TOOL, {"caps", kDescriptor, "--collection", ""});
  EXPECT_EQ(empty.exitCode, 2) << empty.err;
  EXPECT_NE(empty.err.find("--collection"), std::string::npos) << empty.err;
}

TEST(HidToolTest, ADescriptorFileIsReadAndAMissingOneFails) {
  const lf::testing::ToolRun read = RunHid("caps " + kDescriptor + " --collection 0 --json");
  EXPECT_EQ(read.exitCode, 0) << (read.out + read.err);
  EXPECT_NE((read.out + read.err).find("\"feature_report_byte_length\": 5"), std::string::npos);
  const lf::testing::ToolRun missing = RunHid("caps /nonexistent/descriptor.rdesc");
  EXPECT_EQ(missing.exitCode, 1) << (missing.out + missing.err);
  EXPECT_NE((missing.out + missing.err).find("0x80000011"), std::string::npos)
      << (missing.out + missing.err);
}

}  // namespace
