// The update road of lumaflash-update on emulated monitors that the program itself never
// meets: one that must be power-cycled after its loader, two connected at once, and one
// that loses power in the middle of the transfer and is updated by the next run.
#include "tools/lumaflash-update/update_road.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/sleep_inhibitor.h"
#include "tests/tools_update/virtual_monitor_setup.h"
#include "tests/updatefile/failing_file_calls.h"
#include "text/text_catalogue.h"
#include "tools/lumaflash-update/update_output.h"
#include "updatefile/file_calls.h"

namespace {

namespace fs = std::filesystem;

// The words the sample update file gives the default emulated monitor.
constexpr lf::sim::VersionWords kSampleResult{10010, 10001, 10010};
// An exchange while sub-image 1 is still being written through the block channel.
constexpr std::uint64_t kPowerLossExchange = 40;

// What `run` wrote to the descriptor `fd` (standard output or standard error).
std::string OutputOf(int fd, const std::function<void()>& run) {
  std::fflush(nullptr);
  std::FILE* capture = std::tmpfile();
  const int saved = dup(fd);
  dup2(fileno(capture), fd);
  run();
  std::fflush(nullptr);
  dup2(saved, fd);
  close(saved);
  std::string text;
  std::rewind(capture);
  for (int c = std::fgetc(capture); c != EOF; c = std::fgetc(capture)) {
    text.push_back(static_cast<char>(c));
  }
  std::fclose(capture);
  return text;
}

class UpdateRoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "lf-update-road-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }

  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  // A run of the program whose file is in the temporary folder.
  lf::ResultCode RunRoad(lf::update_tool::VirtualMonitorSetup& setup,
                         lf::update_tool::UpdateConfirmation* confirmation = nullptr,
                         lf::SleepInhibitor* inhibitor = nullptr) {
    const std::string program = (folder_ / "lumaflash-update").string();
    lf::update_tool::UpdateRoad road(LF_SAMPLE_PNU, setup,
                                     [program]() -> std::optional<std::string> { return program; });
    road.SetConfirmation(confirmation);
    road.SetSleepInhibitor(inhibitor);
    return road.Run();
  }

  bool BackupLeft() const { return fs::exists(folder_ / ".backup"); }

  fs::path folder_;
};

// Also with a blank serial: the monitor is then looked for by its recorded identity, not by
// asking the object the loader switch deleted.
TEST_F(UpdateRoadTest, MonitorThatNeedsAPowerCycleIsVerifiedAfterIt) {
  for (const std::string& serial : {std::string("20260001"), std::string(8, '\0')}) {
    SCOPED_TRACE(serial.front() == '\0' ? "blank serial" : serial);
    lf::sim::MonitorConfig config;
    config.serial = serial;
    config.returnsAfterLoader = false;
    lf::update_tool::VirtualMonitorSetup setup(config);
    EXPECT_EQ(RunRoad(setup), lf::kResultOk);
    EXPECT_EQ(setup.monitor().RunningVersion(), kSampleResult);
    // The saved settings are written back once the monitor is found again.
    EXPECT_EQ(setup.monitor().Setting54(), config.setting54);
    EXPECT_FALSE(BackupLeft());
  }
}

// On a real monitor the user answers the two points of the warning at the console; only
// "yes" (or the language's own word for it) to both starts the transfer, and a declined
// update leaves the monitor as it was.
TEST_F(UpdateRoadTest, TransferStartsOnlyWhenBothPointsAreConfirmed) {
  const struct {
    std::string answers;
    bool updated;
    lf::TextLanguage language = lf::TextLanguage::kEnglish;
  } cases[] = {{"yes\nyes\n", true},
               {"yes\nno\n", false},
               {"no\n", false},
               {"yes\n", false},
               {"", false},
               {"はい\nyes\n", true, lf::TextLanguage::kJapanese},
               {"はい\nいいえ\n", false, lf::TextLanguage::kJapanese},
               {"はい\nはい\n", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answers);
    lf::SetTextLanguage(c.language);
    lf::update_tool::VirtualMonitorSetup setup;
    std::string input = c.answers;
    std::FILE* in = fmemopen(input.data(), input.size() + 1, "r");
    std::FILE* out = std::tmpfile();
    ASSERT_NE(in, nullptr);
    ASSERT_NE(out, nullptr);
    lf::update_tool::ConsoleConfirmation consent(in, out);
    EXPECT_EQ(RunRoad(setup, &consent) == lf::kResultOk, c.updated);
    EXPECT_EQ(setup.monitor().RunningVersion() == kSampleResult, c.updated);
    EXPECT_EQ(setup.monitor().Setting54(), lf::sim::MonitorConfig{}.setting54);
    EXPECT_FALSE(BackupLeft());
    std::fclose(in);
    std::fclose(out);
  }
  lf::ClearTextLanguage();
}

TEST_F(UpdateRoadTest, TwoMonitorsAreRefusedBeforeAnythingChanges) {
  lf::update_tool::VirtualMonitorSetup setup;
  lf::sim::MonitorConfig second;
  second.serial = "20260002";
  auto other = setup.bus().AddMonitor(second);
  EXPECT_EQ(RunRoad(setup), lf::kErrSeveralMonitors);
  for (lf::sim::EmulatedMonitor* monitor : {&setup.monitor(), other.get()}) {
    EXPECT_EQ(monitor->RunningVersion(), lf::sim::MonitorConfig{}.version);
    EXPECT_EQ(monitor->Setting54(), lf::sim::MonitorConfig{}.setting54);
  }
  EXPECT_FALSE(BackupLeft());
}

TEST_F(UpdateRoadTest, UpdateCutOffByPowerLossIsFinishedByTheNextRun) {
  lf::update_tool::VirtualMonitorSetup setup;
  setup.monitor().SetFaults({.powerLossAtExchange = kPowerLossExchange});
  EXPECT_NE(RunRoad(setup), lf::kResultOk);
  ASSERT_TRUE(BackupLeft());
  EXPECT_NE(setup.monitor().RunningVersion(), kSampleResult);

  setup.monitor().PowerOn();
  EXPECT_EQ(RunRoad(setup), lf::kResultOk);
  EXPECT_EQ(setup.monitor().RunningVersion(), kSampleResult);
  EXPECT_FALSE(BackupLeft());
}

// A run whose record could not be deleted at the end says so, with the file's path; the next
// run takes the record left at its last stage as the finished update it is, instead of
// putting the monitor into its update state again to resume it.
TEST_F(UpdateRoadTest, RecordLeftByAFinishedUpdateIsRecognisedByTheNextRun) {
  lf::update_tool::VirtualMonitorSetup setup;
  const lf::sim::MonitorSettings before = setup.monitor().Settings();
  std::string errors;
  {
    lf::testing::RefusingDeletion refusing;
    const lf::ScopedFileCalls seam(refusing);
    errors = OutputOf(STDERR_FILENO, [&] { EXPECT_EQ(RunRoad(setup), lf::kResultOk); });
  }
  ASSERT_TRUE(BackupLeft());
  EXPECT_NE(errors.find((folder_ / ".backup").string()), std::string::npos) << errors;
  EXPECT_NE(errors.find("Permission denied"), std::string::npos) << errors;

  EXPECT_EQ(RunRoad(setup), lf::kResultOk);
  EXPECT_FALSE(BackupLeft());
  EXPECT_EQ(setup.monitor().RunningVersion(), kSampleResult);
  const lf::sim::MonitorSettings after = setup.monitor().Settings();
  EXPECT_EQ(after.s54, before.s54);
  EXPECT_EQ(after.s53, before.s53);
  EXPECT_EQ(after.s45, before.s45);
}

// The step count goes back while the monitor is awaited around its loader; the live line
// holds its bar and percentage until the count passes them again, and a new range starts
// afresh.
TEST(ProgressLineTest, LiveLineNeverMovesBack) {
  const std::string shown = OutputOf(STDOUT_FILENO, [] {
    lf::update_tool::ProgressLine line(true);
    line.SetRange(100);
    for (int position : {54, 14, 30, 60}) {
      line.Show(position);
    }
    line.Finish();
    line.SetRange(200);
    line.Show(20);
    line.Finish();
  });
  EXPECT_NE(shown.find(" 54%"), std::string::npos) << shown;
  EXPECT_NE(shown.find(" 60%"), std::string::npos) << shown;
  EXPECT_EQ(shown.find(" 14%"), std::string::npos) << shown;
  EXPECT_EQ(shown.find(" 30%"), std::string::npos) << shown;
  EXPECT_NE(shown.find(" 10%"), std::string::npos) << shown;
}

// The loader shows itself as product 6 without the marker, so the update never recognises
// it and the first attempt ends with the monitor in its loader and its object deleted by
// the list. The silent restarts look for the monitor again by the record's identity rather
// than run on the deleted object: they report it as not found.
TEST_F(UpdateRoadTest, RestartsLookForTheMonitorAgainInsteadOfUsingADeletedObject) {
  lf::sim::MonitorConfig config = lf::EmulatedSession::DemoMonitorConfig();
  config.updateMarker = false;
  lf::update_tool::VirtualMonitorSetup setup(config);
  EXPECT_EQ(RunRoad(setup), lf::kErrMonitorNotFound);
  EXPECT_EQ(setup.monitor().Mode(), lf::sim::MonitorMode::kUpdate);
  EXPECT_TRUE(BackupLeft()) << "the next run resumes once the monitor can be found";
}

}  // namespace

namespace {

// Notes what the monitor had been through when the inhibitor was taken and released.
class WatchingInhibitor : public lf::SleepInhibitor {
 public:
  explicit WatchingInhibitor(lf::sim::EmulatedMonitor& monitor) : monitor_(monitor) {}
  bool Take(const std::string& why) override {
    ++taken;
    reason = why;
    flashAtTake = monitor_.BlockFlash();
    monitor_.ClearJournal();  // from here on the journal holds what came after the take
    return true;
  }
  void Release() override {
    ++released;
    journalAtRelease = monitor_.Journal().size();
  }

  lf::sim::EmulatedMonitor& monitor_;
  int taken = 0;
  int released = 0;
  std::string reason;
  std::vector<std::uint8_t> flashAtTake;
  std::size_t journalAtRelease = 0;
};

bool AnyWriteIn(const std::vector<lf::sim::JournalEntry>& journal) {
  for (const lf::sim::JournalEntry& entry : journal) {
    if (entry.direction == lf::sim::Direction::kSet) {
      return true;
    }
  }
  return false;
}

}  // namespace

// The computer is kept awake from before the first firmware write until the update has
// ended: after a whole update, and after one that failed when the monitor lost power.
TEST_F(UpdateRoadTest, SleepIsHeldBackFromBeforeTheFirstWriteUntilTheEnd) {
  for (const bool powerLoss : {false, true}) {
    SCOPED_TRACE(powerLoss ? "power lost midway" : "whole update");
    lf::update_tool::VirtualMonitorSetup setup;
    if (powerLoss) {
      setup.monitor().SetFaults({.powerLossAtExchange = kPowerLossExchange});
    }
    const std::vector<std::uint8_t> flashBefore = setup.monitor().BlockFlash();
    WatchingInhibitor inhibitor(setup.monitor());
    const lf::ResultCode result = RunRoad(setup, nullptr, &inhibitor);
    EXPECT_EQ(result == lf::kResultOk, !powerLoss);
    EXPECT_EQ(inhibitor.taken, 1);
    EXPECT_EQ(inhibitor.released, 1);
    EXPECT_EQ(inhibitor.reason, lf::LoadText(1277));
    EXPECT_EQ(inhibitor.flashAtTake, flashBefore) << "the flash was written before the take";
    const std::vector<lf::sim::JournalEntry> journal = setup.monitor().Journal();
    EXPECT_TRUE(AnyWriteIn(journal)) << "the update wrote the monitor after the take";
    // Nothing of the update reached the monitor after the release.
    EXPECT_EQ(inhibitor.journalAtRelease, journal.size());
  }
}

// Refused before the transfer, the update writes nothing, and nothing is held.
TEST_F(UpdateRoadTest, ARunThatNeverWritesTakesNoInhibitor) {
  lf::update_tool::VirtualMonitorSetup setup;
  lf::sim::MonitorConfig second;
  second.serial = "20260002";
  auto other = setup.bus().AddMonitor(second);
  WatchingInhibitor inhibitor(setup.monitor());
  EXPECT_EQ(RunRoad(setup, nullptr, &inhibitor), lf::kErrSeveralMonitors);
  EXPECT_EQ(inhibitor.taken, 0);
  EXPECT_EQ(inhibitor.released, 0);
}
