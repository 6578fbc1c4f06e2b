// lumaflash-hid as a user runs it: help, usage errors that name the option (strict
// numbers, options that do not apply to the subcommand), a descriptor file read, and a
// file that is missing.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

struct ToolRun {
  int exitCode = -1;
  std::string output;
};

ToolRun RunHid(const std::string& arguments) {
  const std::string command = std::string("'") + LF_HID_TOOL + "' " + arguments + " 2>&1";
  ToolRun run;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    return run;
  }
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
    run.output.append(buffer, n);
  }
  const int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

const std::string kDescriptor = std::string("'") + LF_HID_DATA + "/vendor_feature.rdesc'";

TEST(HidToolTest, HelpListsTheExitStatuses) {
  for (const char* help : {"--help", "-h", "caps --help"}) {
    SCOPED_TRACE(help);
    const ToolRun run = RunHid(help);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("Exit status:"), std::string::npos) << run.output;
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
      {"caps " + kDescriptor + " --collection ''", "--collection"},
      {"caps " + kDescriptor + " --device /dev/hidraw0", "--device"},
      {"caps --device /dev/hidraw0 --collection 1", "--collection"},
      {"caps", "caps needs FILE"},
      {"list --collection 1", "--collection"},
      {"list --device /dev/hidraw0", "--device"},
      {"list extra", "extra"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const ToolRun run = RunHid(c.arguments);
    EXPECT_EQ(run.exitCode, 2) << run.output;
    EXPECT_NE(run.output.find(c.named), std::string::npos) << run.output;
  }
}

TEST(HidToolTest, ADescriptorFileIsReadAndAMissingOneFails) {
  const ToolRun read = RunHid("caps " + kDescriptor + " --collection 0 --json");
  EXPECT_EQ(read.exitCode, 0) << read.output;
  EXPECT_NE(read.output.find("\"feature_report_byte_length\": 5"), std::string::npos);
  const ToolRun missing = RunHid("caps /nonexistent/descriptor.rdesc");
  EXPECT_EQ(missing.exitCode, 1) << missing.output;
  EXPECT_NE(missing.output.find("0x80000011"), std::string::npos) << missing.output;
}

}  // namespace
