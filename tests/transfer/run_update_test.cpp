// Whole updates against the emulated monitor: every package layout and every way a monitor
// presents its loader, ending with the firmware in flash, the target version running, the
// saved settings back and the progress counter at the expected step count.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "sim/exchange_journal.h"
#include "tests/transfer/sim_rig.h"
#include "tests/transfer/update_bench.h"
#include "transfer/engine_context.h"
#include "transfer/stage_codes.h"
#include "transfer/step_count.h"
#include "transfer/transfer_progress.h"
#include "transfer/update_thread.h"

namespace lf {
namespace {

using test::PackagePlan;
using test::SmallMonitor;
using test::UpdateBench;
using test::VersionText;

// One parameter of the whole-update test. The monitor config defaults to SmallMonitor, so most
// variants give only a name and a package layout.
struct Variant {
  const char* name;
  PackagePlan package;
  sim::MonitorConfig config = SmallMonitor();
};

// SmallMonitor with only the block size changed.
sim::MonitorConfig WithBlocksOf(std::uint16_t blockSize) {
  sim::MonitorConfig config = SmallMonitor();
  config.blockSize = blockSize;
  return config;
}

// SmallMonitor with only the way the loader presents itself changed.
sim::MonitorConfig Presenting(sim::UpdatePresentation presentation) {
  sim::MonitorConfig config = SmallMonitor();
  config.updatePresentation = presentation;
  return config;
}

// A monitor of the older kind: no block channel, no handshake, settings 54 and 53 as bits
// of the settings word, setting 45 through the A4 value.
sim::MonitorConfig OlderMonitor() {
  // Each field below departs from SmallMonitor so the update must reach the same settings by the
  // older monitor's routes.
  sim::MonitorConfig config = SmallMonitor();
  config.blockChannel = false;
  config.handshake = false;
  config.setting54OwnUsage = false;
  config.setting53OwnUsage = false;
  config.setting45Control = sim::Setting45Control::kThroughA4;
  config.settingA4 = 1200;
  config.settingsWord = 0x0020;
  return config;
}

// Lets gtest print a Variant by its name in failure messages instead of as raw bytes.
void PrintTo(const Variant& variant, std::ostream* out) {
  *out << variant.name;
}

// With sub-image 1, the target is set to the VersionText of its words, "100050000010007". Without
// it, the plan has no version words and an empty target, so BuildPackage uses 15 zeros. Lengths of
// 0 leave sub-images 2 or 3 out.
PackagePlan Package(bool image1, std::uint32_t image2, std::uint32_t image3) {
  PackagePlan plan;
  if (image1) {
    plan.image1Version = sim::VersionWords{10005, 0, 10007};
    plan.targetVersion = "100050000010007";
  }
  plan.image1Length = 5000;
  plan.image2Length = image2;
  plan.image3Length = image3;
  return plan;
}

std::vector<Variant> Variants() {
  return {
      {"sub-image 1 only", Package(true, 0, 0)},
      {"sub-images 1, 2 and 3", Package(true, 9000, 6000)},
      {"sub-images 2 and 3 only", Package(false, 9000, 6000)},
      {"sub-images 1 and 2", Package(true, 9000, 0)},
      {"loader as product 14", Package(true, 9000, 6000),
       Presenting(sim::UpdatePresentation::kProduct14)},
      {"loader as product 2, version 40000", Package(true, 9000, 6000),
       Presenting(sim::UpdatePresentation::kProduct2Version40000)},
      {"older monitor", Package(false, 9000, 6000), OlderMonitor()},
      // The progress bar reaches its end whatever the monitor's block size.
      {"blocks of 1024 bytes", Package(true, 9000, 6000), WithBlocksOf(1024)},
      {"blocks of 4096 bytes", Package(true, 0, 0), WithBlocksOf(4096)},
      {"blocks of 1000 bytes", Package(true, 9000, 0), WithBlocksOf(1000)},
  };
}

// The settings a user would notice, as the monitor keeps them.
std::vector<std::uint32_t> VisibleSettings(sim::EmulatedMonitor& monitor) {
  // Seven values read from the monitor's own settings, compared as one vector before and after the
  // update.
  const sim::MonitorSettings s = monitor.Settings();
  return {s.b8, s.s54, s.s53, s.s45, s.a4, s.word09, s.array22[0]};
}

// Counts only the Set exchanges on the given page and usage; Get exchanges on the same pair are
// ignored.
std::size_t CountSets(const std::vector<sim::JournalEntry>& journal, std::uint16_t page,
                      std::uint16_t usage) {
  return static_cast<std::size_t>(
      std::count_if(journal.begin(), journal.end(), [&](const sim::JournalEntry& e) {
        return e.page == page && e.usage == usage && e.direction == sim::Direction::kSet;
      }));
}

class RunUpdateTest : public testing::TestWithParam<Variant> {};

// Settings are read before capture. The journal is cleared after the file check, so only the run's
// own exchanges are counted. The expected step count comes from the checked file and must match
// the final progress counter.
TEST_P(RunUpdateTest, EndsCompleteWithTheFirmwareAndSettingsInPlace) {
  const Variant& variant = GetParam();
  UpdateBench bench(variant.config);
  const std::vector<std::uint32_t> settingsBefore = VisibleSettings(bench.rig().monitor());

  ASSERT_EQ(bench.Capture(), kResultOk);
  ASSERT_EQ(bench.CheckFile(bench.WritePackage(variant.package)), kResultOk);
  const int expectedSteps = static_cast<int>(ExpectedStepsFromFile(bench.package()));
  bench.rig().monitor().ClearJournal();

  ASSERT_EQ(bench.Run(), kResultOk);

  EXPECT_EQ(GetEngineContext().stage, StageComplete);
  const std::optional<BackupRecord> onDisk = bench.BackupOnDisk();
  ASSERT_TRUE(onDisk.has_value());
  EXPECT_EQ(onDisk->stage, StageComplete);
  EXPECT_EQ(onDisk->monitorKind, kMonitorKindNormal);
  EXPECT_TRUE(bench.FlashHoldsPackage());
  EXPECT_EQ(bench.monitor().GetVersionDigits(1), bench.ExpectedVersion());
  EXPECT_EQ(VisibleSettings(bench.rig().monitor()), settingsBefore);
  EXPECT_EQ(ProgressCounter(), expectedSteps);

  const std::vector<sim::JournalEntry> journal = bench.rig().monitor().Journal();
  // True when the package has sub-image 2 or 3. Only then may the single Set on page 0xFF02, usage
  // 0xF9 appear.
  const bool loaderImages = bench.images().count(2) + bench.images().count(3) > 0;
  EXPECT_EQ(CountSets(journal, 0xFF02, 0xF9), loaderImages ? 1u : 0u)
      << "the monitor enters its loader once, and only for loader images";
  EXPECT_EQ(bench.rig().monitor().Mode(), sim::MonitorMode::kNormal);
}

// Test names built from variant names: every character that is not a letter or digit becomes '_',
// so "sub-image 1 only" becomes "sub_image_1_only", as gtest parameter names require.
INSTANTIATE_TEST_SUITE_P(Variants, RunUpdateTest, testing::ValuesIn(Variants()),
                         [](const testing::TestParamInfo<Variant>& param) {
                           std::string name = param.param.name;
                           std::replace_if(
                               name.begin(), name.end(),
                               [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); },
                               '_');
                           return name;
                         });

// The window's side of the worker, without a window.
class TestOwner : public UpdateOwner {
 public:
  // Hands the worker the bench's device, checked package and backup record. It keeps the verdict,
  // counts every progress update and remembers the last position.
  explicit TestOwner(UpdateBench& bench) : bench_(bench) {}
  CHidDevice* UpdateDevice() override { return bench_.monitor().device(); }
  FileHandle UpdateFile() override { return bench_.package(); }
  FileHandle UpdateBackupRecord() override { return bench_.backup().record; }
  void SetUpdateResult(ResultCode result) override { result_ = result; }
  void SetProgressPosition(int position) override {
    ++positions_;
    last_ = position;
  }

  ResultCode result_ = kErrFailed;
  int positions_ = 0;
  int last_ = -1;

 private:
  UpdateBench& bench_;
};

TEST(UpdateThreadTest, RunsTheUpdateOnItsThreadAndMovesTheOwnersBar) {
  UpdateBench bench;
  ASSERT_EQ(bench.Capture(), kResultOk);
  ASSERT_EQ(bench.CheckFile(bench.WritePackage(Package(true, 9000, 6000))), kResultOk);
  TestOwner owner(bench);

  CUpdateThread worker;
  worker.Start(nullptr);
  // Start with no owner leaves the worker suspended, so IsRunning is still true; the second Start
  // with an owner lets it run.
  EXPECT_TRUE(worker.IsRunning()) << "without an owner the worker stays suspended";
  worker.Start(&owner);
  while (worker.IsRunning()) {
    std::this_thread::yield();
  }

  EXPECT_EQ(worker.ExitCode(), CThread::kExitNormal);
  EXPECT_EQ(owner.result_, kResultOk);
  EXPECT_EQ(owner.last_, static_cast<int>(ExpectedStepsFromFile(bench.package())));
  // The final position equals the expected step count. There are more updates than that, because
  // the bar moves back during the loader wait.
  EXPECT_GT(owner.positions_, owner.last_) << "the loader wait moves the bar back and forth";
  EXPECT_TRUE(bench.FlashHoldsPackage());
}

TEST(UpdateThreadTest, DestroyingARunningUpdateStopsItAtAPhaseBoundary) {
  // The monitor never shows its loader: the worker waits up to ten virtual minutes, and
  // destroying it cuts the wait short. The record keeps the last finished phase.
  sim::MonitorConfig config = SmallMonitor();
  UpdateBench bench(config);
  ASSERT_EQ(bench.Capture(), kResultOk);
  ASSERT_EQ(bench.CheckFile(bench.WritePackage(Package(true, 9000, 0))), kResultOk);
  // The monitor never enters its loader, so after sub-image 1 the update waits on a loader that
  // never comes.
  sim::FaultPlan faults;
  faults.neverEnterUpdateMode = true;
  bench.rig().monitor().SetFaults(faults);
  TestOwner owner(bench);
  {
    CUpdateThread worker;
    worker.Start(&owner);
    // Yields until the progress counter reaches 200. Leaving the block then destroys the worker
    // while the update is still waiting.
    while (ProgressCounter() < 200) {
      std::this_thread::yield();
    }
  }
  EXPECT_NE(owner.result_, kResultOk);
  const std::optional<BackupRecord> onDisk = bench.BackupOnDisk();
  ASSERT_TRUE(onDisk.has_value());
  // The package has sub-images 1 and 2 only. The record stops at the end of sub-image 1, since the
  // loader phase for sub-image 2 never finished.
  EXPECT_EQ(onDisk->stage, StageImage1Done);
}

}  // namespace
}  // namespace lf
