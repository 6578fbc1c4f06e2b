// lumaflash-hid as a user runs it: help, usage errors that name the option (strict
// numbers, options that do not apply to the subcommand), a descriptor file read, and a
// file that is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "session/recording.h"
#include "sim/emulated_monitor.h"
#include "sim/monitor_state.h"
#include "sim/test_firmware.h"
#include "tests/updatefile/run_tool.h"
#include "updatefile/atomic_file.h"
#include "updatefile/whole_file.h"

namespace {

// The tool with the given arguments (split at spaces, for these simple cases).
lf::testing::ToolRun RunHid(const std::string& arguments) {
  // Splits at single spaces and drops the empty pieces that leading, trailing or doubled spaces
  // leave. An empty string gives no arguments at all.
  std::vector<std::string> args;
  std::size_t at = 0;
  while (at < arguments.size()) {
    // When no space is left, find returns npos and the min clamps it to the size, so the last
    // piece runs to the end of the text.
    const std::size_t end = std::min(arguments.find(' ', at), arguments.size());
    if (end > at) {
      args.push_back(arguments.substr(at, end - at));
    }
    // After the last piece this steps one past the size, which ends the loop.
    at = end + 1;
  }
  // LF_HID_TOOL and LF_HID_DATA are macros set by the build.
  return lf::testing::RunTool(LF_HID_TOOL, args);
}

const std::string kDescriptor = std::string(LF_HID_DATA) + "/vendor_feature.rdesc";

TEST(HidToolTest, HelpListsTheExitStatuses) {
  // "caps --help" checks that help for a subcommand also lists the statuses, not only the
  // top-level help.
  for (const char* help : {"--help", "-h", "caps --help"}) {
    SCOPED_TRACE(help);
    const lf::testing::ToolRun run = RunHid(help);
    EXPECT_EQ(run.exitCode, 0) << (run.out + run.err);
    EXPECT_NE((run.out + run.err).find("Exit status:"), std::string::npos) << (run.out + run.err);
  }
}

// Each case must exit with status 2, and the combined output must contain the named text. That
// text is an option name, the bad word itself, or the message for a missing FILE.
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
      {"record --device /dev/hidraw0 --emulated", "--emulated"},
      {"record --frobnicate", "--frobnicate"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const lf::testing::ToolRun run = RunHid(c.arguments);
    EXPECT_EQ(run.exitCode, 2) << (run.out + run.err);
    EXPECT_NE((run.out + run.err).find(c.named), std::string::npos) << (run.out + run.err);
  }
  // An empty --collection value cannot go through RunHid, because its splitting drops empty
  // pieces. The arguments are therefore passed as a list. Here the option name must appear in
  // stderr alone.
  const lf::testing::ToolRun empty =
      lf::testing::RunTool(LF_HID_TOOL, {"caps", kDescriptor, "--collection", ""});
  EXPECT_EQ(empty.exitCode, 2) << empty.err;
  EXPECT_NE(empty.err.find("--collection"), std::string::npos) << empty.err;
}

TEST(HidToolTest, ADescriptorFileIsReadAndAMissingOneFails) {
  // With --json, collection 0 of the vendor descriptor must report a five-byte feature report.
  const lf::testing::ToolRun read = RunHid("caps " + kDescriptor + " --collection 0 --json");
  EXPECT_EQ(read.exitCode, 0) << (read.out + read.err);
  EXPECT_NE((read.out + read.err).find("\"feature_report_byte_length\": 5"), std::string::npos);
  // A file that cannot be read exits with status 1 and prints the status code 0x80000011, not a
  // usage error.
  const lf::testing::ToolRun missing = RunHid("caps /nonexistent/descriptor.rdesc");
  EXPECT_EQ(missing.exitCode, 1) << (missing.out + missing.err);
  EXPECT_NE((missing.out + missing.err).find("0x80000011"), std::string::npos)
      << (missing.out + missing.err);
}

// A recording of the emulated monitor leaves its state file byte for byte as it was, even
// a state that differs from a new monitor's in settings, version and flash.
TEST(HidToolTest, RecordOfTheEmulatedMonitorLeavesItsStateFileAsItWas) {
  // The folder is cleared first so files left by an earlier run cannot satisfy the checks.
  const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "hid_record";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  // The state starts as a new emulated monitor's kept state and then differs from it in a setting,
  // flash and version. A tool that wrote back a default state would fail the byte comparison
  // below.
  lf::sim::MonitorState state = lf::sim::EmulatedMonitor::Create({})->KeptState();
  state.settings.b8 = 0;
  state.settings.s45 = 1;
  state.blockFlash = lf::sim::BuildTestFirmware({10003, 10004, 10005}, 600);
  const std::vector<std::uint8_t> stateBytes = lf::sim::EncodeMonitorState(state);
  const std::filesystem::path stateFile = folder / "monitor.state";
  // The state file must be in place before the tool runs, since --emulated= names it.
  ASSERT_EQ(lf::WriteFileAtomically(stateFile, stateBytes), lf::kResultOk);
  const std::filesystem::path output = folder / "recording.json";

  const lf::testing::ToolRun run = lf::testing::RunTool(
      LF_HID_TOOL, {"record", "--emulated=" + stateFile.string(), "-o", output.string()});

  EXPECT_EQ(run.exitCode, 0) << (run.out + run.err);
  std::vector<std::uint8_t> after;
  // 1 << 24 is a 16 MiB upper limit on the bytes read.
  ASSERT_EQ(lf::ReadWholeFile(stateFile, 1 << 24, &after), lf::kResultOk);
  EXPECT_EQ(after, stateBytes);
  std::vector<std::uint8_t> document;
  ASSERT_EQ(lf::ReadWholeFile(output, 1 << 24, &document), lf::kResultOk);
  lf::Recording recording;
  std::string error;
  ASSERT_TRUE(
      lf::DecodeRecording(std::string(document.begin(), document.end()), &recording, &error))
      << error;
  // The recording must show the changed setting and the first firmware number. This proves the
  // tool used the state from the file rather than a default monitor.
  const lf::RecordedInterface* normal = recording.Interface("normal");
  ASSERT_NE(normal, nullptr);
  EXPECT_EQ(normal->Read("setting_b8")->value, 0);
  EXPECT_EQ(normal->Read("version_ab")->value["a"], 10003);
  // The folder is removed only when no fatal ASSERT stopped the test earlier.
  std::filesystem::remove_all(folder);
}

}  // namespace
