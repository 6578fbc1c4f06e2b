// lumaflash-update --rehearse and --twin as a user runs them: the real executables, with a
// runtime folder of the test's own for the update lock, on the emulated monitor's state
// file and on recordings made by lumaflash-hid record.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "sim/emulated_monitor.h"
#include "sim/monitor_state.h"
#include "tests/updatefile/run_tool.h"
#include "text/text_catalogue.h"
#include "text/text_format.h"
#include "updatefile/atomic_file.h"
#include "updatefile/whole_file.h"

namespace {

namespace fs = std::filesystem;
using lf::testing::RunTool;
using lf::testing::ToolRun;

// The version the sample's update leaves on the emulated monitor, in the form the tool prints it;
// the JSON summary's version_after and the twin run's standard output are both checked against it.
constexpr const char* kSampleResultVersion = "10010-10001-10010";

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Reads at most 1 << 26 bytes (64 MiB); a failed read is recorded as a test failure rather than
// stopping the test, and the returned bytes are still compared.
std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
  std::vector<std::uint8_t> bytes;
  EXPECT_EQ(lf::ReadWholeFile(path, 1 << 26, &bytes), lf::kResultOk) << path;
  return bytes;
}

class RehearsalToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "lf-rehearsal-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    // The update lock lives in the runtime folder: one of the test's own.
    setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
    // The executables started by RunTool inherit these variables; LANGUAGE=en fixes the language
    // of their messages, which the checks below compare with texts loaded from the catalogue in
    // this process.
    setenv("LANGUAGE", "en", 1);
    fs::create_directory(folder_ / "demo");
    // The state file has a subfolder of its own, "demo", and BackupLeft looks for a ".backup"
    // record in that subfolder.
    stateFile_ = folder_ / "demo" / "monitor.state";
    // A monitor that is not new: other settings, and part of a firmware in its flash.
    lf::sim::MonitorState state = lf::sim::EmulatedMonitor::Create({})->KeptState();
    state.settings.b8 = 0;
    state.blockFlash.assign(700, 0x5A);
    // These encoded bytes are the baseline that every rehearsal case compares the file with
    // afterwards.
    ASSERT_EQ(lf::WriteFileAtomically(stateFile_, lf::sim::EncodeMonitorState(state)),
              lf::kResultOk);
  }
  void TearDown() override {
    // Undone so that later tests in this process do not take the removed folder as their runtime
    // folder.
    unsetenv("XDG_RUNTIME_DIR");
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  // Starts the real lumaflash-update executable and returns its exit code with what it wrote to
  // standard output and standard error.
  ToolRun Update(const std::vector<std::string>& args) { return RunTool(LF_UPDATE_TOOL, args); }

  // The sample made into a file for the model PV410 (the plaintext's text field after its
  // two-byte kind).
  fs::path OtherModelSample() {
    const fs::path plain = folder_ / "sample.plain";
    const fs::path other = folder_ / "pv410.pnu";
    EXPECT_EQ(RunTool(LF_PNUTOOL, {"decrypt", LF_SAMPLE_PNU, plain.string()}).exitCode, 0);
    // Opened for both reading and writing so the file is patched in place and not truncated; the
    // six bytes written are the model name and its terminating zero.
    std::fstream bytes(plain, std::ios::in | std::ios::out | std::ios::binary);
    bytes.seekp(2);
    bytes.write("PV410\0", 6);
    bytes.close();
    EXPECT_EQ(RunTool(LF_PNUTOOL, {"encrypt", plain.string(), other.string()}).exitCode, 0);
    return other;
  }

  // A record left beside the state file or beside the executable counts, so both places must stay
  // free after any rehearsal or twin run.
  bool BackupLeft() const {
    return fs::exists(stateFile_.parent_path() / ".backup") ||
           fs::exists(fs::path(LF_UPDATE_TOOL).parent_path() / ".backup");
  }

  fs::path folder_;
  fs::path stateFile_;
};

TEST_F(RehearsalToolTest, RehearsalSaysWhetherTheUpdateWouldCompleteAndChangesNothing) {
  const std::vector<std::uint8_t> before = ReadBytes(stateFile_);
  const struct {
    const char* what;
    fs::path file;
    bool completes;
    const char* code;
  } cases[] = {
      {"the sample", LF_SAMPLE_PNU, true, "0x00000000"},
      {"a file for another model", OtherModelSample(), false, "0x80000005"},
  };
  // Every case uses the same state file, so the byte comparison at the end of the second case also
  // shows that the first one left nothing behind.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ToolRun run =
        Update({"--rehearse", "--emulated=" + stateFile_.string(), c.file.string(), "--json"});
    EXPECT_EQ(run.exitCode, c.completes ? 0 : 1) << run.out << run.err;
    // Parsed without exceptions: output that is not JSON becomes a discarded value, which fails
    // is_object and prints the raw output instead of throwing.
    const nlohmann::json summary = nlohmann::json::parse(run.out, nullptr, false);
    ASSERT_TRUE(summary.is_object()) << run.out;
    EXPECT_EQ(summary["rehearsal"], true);
    EXPECT_EQ(summary["would_complete"], c.completes);
    EXPECT_EQ(summary["result"], c.code);
    if (c.completes) {
      EXPECT_EQ(summary["version_after"], kSampleResultVersion);
      // The sample's waits alone: the settings, the loader request, two mode switches.
      EXPECT_GT(summary["expected_seconds"].get<int>(), 30);
      // Only the first 40 characters of the formatted text are looked for, so the check holds
      // whatever duration the tool fills in, as long as the placeholder lies past them.
      EXPECT_TRUE(Contains(run.err, lf::FormatText(lf::LoadText(1353), {"0 min"}).substr(0, 40)))
          << run.err;
    } else {
      EXPECT_FALSE(summary["message"].get<std::string>().empty());
      // The refusal must name the model that the altered file is for.
      EXPECT_TRUE(Contains(run.err, "PV410")) << run.err;
    }
    EXPECT_EQ(ReadBytes(stateFile_), before);
    EXPECT_FALSE(BackupLeft());
  }
}

TEST_F(RehearsalToolTest, TwinOfARecordingTakesTheUpdateAndADamagedOneIsRefusedByField) {
  const fs::path recording = folder_ / "monitor.json";
  // lumaflash-hid record reads the emulated monitor and writes it as a JSON recording, which
  // --twin then updates instead of the state file.
  const ToolRun recorded = RunTool(
      LF_HID_TOOL, {"record", "--emulated=" + stateFile_.string(), "-o", recording.string()});
  ASSERT_EQ(recorded.exitCode, 0) << recorded.err;

  const ToolRun twin = Update({"--twin=" + recording.string(), LF_SAMPLE_PNU});
  EXPECT_EQ(twin.exitCode, 0) << twin.out << twin.err;
  EXPECT_TRUE(
      Contains(twin.out + twin.err, lf::FormatText(lf::LoadText(1350), {recording.string()})))
      << twin.out << twin.err;
  EXPECT_TRUE(Contains(twin.out, kSampleResultVersion)) << twin.out;
  EXPECT_FALSE(BackupLeft());

  // The first interface's report descriptor becomes an incomplete hex string; the refusal must
  // name the field by its path in the document.
  nlohmann::json document = nlohmann::json::parse(ReadBytes(recording));
  document["interfaces"][0]["report_descriptor"] = "06 00 F";
  // Written back with two-space indentation over the same file, so the second --twin run reads the
  // damaged recording.
  std::ofstream(recording) << document.dump(2);
  const ToolRun damaged = Update({"--twin=" + recording.string(), LF_SAMPLE_PNU});
  EXPECT_EQ(damaged.exitCode, 1);
  EXPECT_TRUE(Contains(damaged.out + damaged.err, "interfaces[0].report_descriptor"))
      << damaged.out << damaged.err;
}

TEST_F(RehearsalToolTest, TwinAndRehearsalRefuseWhatDoesNotGoWithThem) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--twin=x.json", "--emulated", "a.pnu"},
        std::vector<std::string>{"--twin=x.json", "--rehearse", "a.pnu"},
        std::vector<std::string>{"--rehearse", "--list"}, std::vector<std::string>{"--rehearse"}}) {
    // Exit status 2 means a refused command line: --twin with --emulated, --twin with --rehearse,
    // --rehearse with --list, and --rehearse with no file.
    const ToolRun run = Update(args);
    EXPECT_EQ(run.exitCode, 2) << args[0] << " " << args[1] << ": " << run.err;
  }
}

}  // namespace
