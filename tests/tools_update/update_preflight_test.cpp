// The read-only pre-flight of --check and the choice of a file from a folder (--from), in
// this process on emulated monitors: the monitor must see only reads, and its whole kept
// state must stay as it was.
#include "tools/lumaflash-update/update_preflight.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/tools_update/virtual_monitor_setup.h"
#include "tools/lumaflash-update/exit_status.h"
#include "tools/lumaflash-update/file_folder.h"
#include "tools/lumaflash-update/monitor_choice.h"

namespace {

namespace fs = std::filesystem;
using lf::update_tool::ListedMonitor;
using lf::update_tool::VirtualMonitorSetup;

// The version the sample gives the demo monitor; both the pre-flight verdict and the folder pick
// must report it as versionAfter.
constexpr const char* kSampleResult = "10010-10001-10010";

class UpdatePreflightTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "lf-preflight-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  // The test expects exactly one monitor in normal operation; with none, the size check fails and
  // a default ListedMonitor still lets the call under test run.
  static ListedMonitor OnlyMonitor() {
    const std::vector<ListedMonitor> monitors = lf::update_tool::NormalMonitors();
    EXPECT_EQ(monitors.size(), 1u);
    return monitors.empty() ? ListedMonitor{} : monitors.front();
  }

  fs::path folder_;
};

// A set report other than the block channel's header, which only selects what the next
// read of the channel (or of version word C) returns: anything else would change the
// monitor.
bool AnyWrite(const std::vector<lf::sim::JournalEntry>& journal) {
  constexpr std::uint16_t kPageChannel = 0xFF02;
  constexpr std::uint16_t kBlockHeader = 0xC2;
  // Every get report passes; a set counts as a write unless it addresses the block header on the
  // page channel.
  for (const auto& entry : journal) {
    if (entry.direction == lf::sim::Direction::kSet &&
        (entry.page != kPageChannel || entry.usage != kBlockHeader)) {
      return true;
    }
  }
  return false;
}

TEST_F(UpdatePreflightTest, VerdictsReadTheMonitorAndWriteNothing) {
  lf::sim::MonitorConfig tooSmall = lf::EmulatedSession::DemoMonitorConfig();
  tooSmall.blockCount = 2;  // 1 KiB of blocks: the sample's 6 KiB sub-image 1 does not fit
  lf::sim::MonitorConfig otherModel = lf::EmulatedSession::DemoMonitorConfig();
  otherModel.model = "KT305A";
  lf::sim::MonitorConfig updated = lf::EmulatedSession::DemoMonitorConfig();
  updated.version = {10010, 10001, 10010};
  const struct {
    const char* name;
    lf::sim::MonitorConfig config;
    lf::ResultCode code;
    const char* after;
  } cases[] = {
      {"would apply", lf::EmulatedSession::DemoMonitorConfig(), lf::kResultOk, kSampleResult},
      {"already applied", updated, lf::kErrAlreadyApplied, ""},
      {"another model", otherModel, lf::kErrModelMismatch, ""},
      {"too little block capacity", tooSmall, lf::kErrNoFittingBlock, ""},
  };
  // Each case builds its own emulated monitor, so the state and journal of one case do not carry
  // into the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VirtualMonitorSetup setup(c.config);
    const lf::sim::MonitorState before = setup.monitor().KeptState();
    // The kept state is snapshotted and the journal cleared first, so the journal holds only the
    // pre-flight's exchanges.
    setup.monitor().ClearJournal();
    const lf::update_tool::Preflight verdict =
        lf::update_tool::PreflightFile(OnlyMonitor(), LF_SAMPLE_PNU);
    EXPECT_EQ(verdict.code, c.code);
    EXPECT_EQ(verdict.versionAfter, c.after);
    // Every case, refusals included, must still name the demo monitor's serial and its current
    // version.
    EXPECT_EQ(verdict.serial, "20260001");
    EXPECT_FALSE(verdict.versionBefore.empty());
    const auto journal = setup.monitor().Journal();
    // A non-empty journal keeps AnyWrite from passing merely because nothing was exchanged with
    // the monitor.
    EXPECT_FALSE(journal.empty()) << "the monitor was read";
    EXPECT_FALSE(AnyWrite(journal)) << "nothing may be written to the monitor";
    EXPECT_TRUE(setup.monitor().KeptState() == before);
    // The pre-flight must leave no update record in the test folder either.
    EXPECT_FALSE(fs::exists(folder_ / ".backup"));
  }
}

TEST_F(UpdatePreflightTest, AMonitorThatHasGoneIsSaid) {
  VirtualMonitorSetup setup;
  ListedMonitor gone = OnlyMonitor();
  // A serial that no monitor on the bus has: the pre-flight must look the monitor up again and
  // report it as not found.
  gone.serial = "20269999";
  EXPECT_EQ(lf::update_tool::PreflightFile(gone, LF_SAMPLE_PNU).code, lf::kErrMonitorNotFound);
}

TEST_F(UpdatePreflightTest, AFolderGivesTheOneFileThatFitsOrSaysWhyNot) {
  const fs::path notUpdate = folder_ / "notes.pnu";
  const struct {
    const char* name;
    std::vector<fs::path> files;  // copied into the folder ("copy": the sample again)
    lf::sim::VersionWords version;
    int status;
    const char* picked;  // file name, or a name the message must hold
  } cases[] = {
      {"the sample among a file that is not one",
       {LF_SAMPLE_PNU, LF_UPDATE_TOOL_FILE},
       {10002, 10001, 10003},
       0,
       "sample.pnu"},
      {"already applied", {LF_SAMPLE_PNU}, {10010, 10001, 10010}, 6, "sample.pnu"},
      {"two that fit", {LF_SAMPLE_PNU, "copy"}, {10002, 10001, 10003}, 1, "copy.pnu"},
      {"none that fits", {LF_UPDATE_TOOL_FILE}, {10002, 10001, 10003}, 1, "other.pnu"},
      {"an empty folder", {}, {10002, 10001, 10003}, 1, "files"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path files = folder_ / "files";
    // The folder is emptied and made again for each case, so files copied for an earlier case
    // cannot take part in the pick.
    fs::remove_all(files);
    fs::create_directories(files);
    for (const fs::path& file : c.files) {
      // The name "copy" means a second copy of the sample called copy.pnu; LF_UPDATE_TOOL_FILE
      // becomes other.pnu; any other file keeps its own name.
      if (file == "copy") {
        fs::copy_file(LF_SAMPLE_PNU, files / "copy.pnu");
      } else if (file == LF_UPDATE_TOOL_FILE) {
        fs::copy_file(file, files / "other.pnu");
      } else {
        fs::copy_file(file, files / file.filename());
      }
    }
    lf::sim::MonitorConfig config = lf::EmulatedSession::DemoMonitorConfig();
    config.version = c.version;
    VirtualMonitorSetup setup(config);
    const lf::update_tool::FolderPick pick = lf::update_tool::PickFromFolder(files, OnlyMonitor());
    EXPECT_EQ(pick.exitStatus, c.status) << pick.message;
    // Only a successful pick checks the chosen file and its verdict; every other status, 6 for
    // already applied and 1 for the rest, must give a message that holds the expected name.
    if (c.status == 0) {
      EXPECT_EQ(pick.file.filename(), c.picked);
      EXPECT_EQ(pick.preflight.versionAfter, kSampleResult);
    } else {
      EXPECT_NE(pick.message.find(c.picked), std::string::npos) << pick.message;
    }
  }
}

}  // namespace
