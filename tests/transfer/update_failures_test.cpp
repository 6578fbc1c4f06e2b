// An update that cannot finish ends with the code of its cause, and the backup file keeps
// the last finished phase for the next attempt.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "session/result_message.h"
#include "session/update_bookkeeping.h"
#include "tests/transfer/update_bench.h"
#include "transfer/engine_context.h"
#include "transfer/stage_codes.h"
#include "transfer/transfer_procedure.h"
#include "updatefile/update_store.h"

namespace lf {
namespace {

using test::PackagePlan;
using test::SmallMonitor;
using test::UpdateBench;

struct Failure {
  const char* what;
  sim::FaultPlan faults;
  sim::MonitorConfig config;
  PackagePlan package;
  ResultCode expected;
  StageCode stageLeft;
};

std::vector<Failure> Failures() {
  std::vector<Failure> failures;
  {
    Failure f{"update mode never comes",
              {},
              SmallMonitor(),
              test::ThreeImagePackage(),
              kErrNoResponse,
              StageImage1Done};
    f.faults.neverEnterUpdateMode = true;
    failures.push_back(f);
  }
  {
    Failure f{"monitor does not come back",
              {},
              SmallMonitor(),
              test::ThreeImagePackage(),
              kErrNeedsPowerCycle,
              StageImage2Done};
    f.config.returnsAfterLoader = false;
    failures.push_back(f);
  }
  {
    Failure f{"region checksum", {}, SmallMonitor(), test::ThreeImagePackage(), kErrRegionChecksum,
              StageImage1Done};
    f.faults.wrongRegionSum = true;
    failures.push_back(f);
  }
  {
    Failure f{"image checksum", {}, SmallMonitor(), test::ThreeImagePackage(), kErrImageChecksum,
              StageImage1Done};
    f.faults.wrongImageSum = true;
    failures.push_back(f);
  }
  {
    Failure f{"read-back differs",  {},           SmallMonitor(), test::ThreeImagePackage(),
              kErrReadBackMismatch, StagePrepared};
    f.faults.corruptBlockReadBack = true;
    failures.push_back(f);
  }
  {
    Failure f{"version differs after the update",
              {},
              SmallMonitor(),
              test::ThreeImagePackage(),
              kErrVersionMismatch,
              StageImage3Done};
    f.package.targetVersion = "100090000010007";  // the firmware says 10005
    failures.push_back(f);
  }
  return failures;
}

void PrintTo(const Failure& failure, std::ostream* out) {
  *out << failure.what;
}

class UpdateFailureTest : public testing::TestWithParam<Failure> {};

TEST_P(UpdateFailureTest, EndsWithItsCodeAndKeepsTheLastPhase) {
  const Failure& failure = GetParam();
  UpdateBench bench(failure.config);
  ASSERT_EQ(bench.Capture(), kResultOk);
  ASSERT_EQ(bench.CheckFile(bench.WritePackage(failure.package)), kResultOk);
  bench.rig().monitor().SetFaults(failure.faults);
  const std::int64_t started = bench.rig().clock().NowMs();

  EXPECT_EQ(bench.Run(), failure.expected);

  const std::optional<BackupRecord> onDisk = bench.BackupOnDisk();
  ASSERT_TRUE(onDisk.has_value());
  EXPECT_EQ(onDisk->stage, failure.stageLeft);
  if (failure.expected == kErrNoResponse) {
    // Ten minutes of waiting for the loader, after the ten-second request.
    EXPECT_GE(bench.rig().clock().NowMs() - started, 600000);
    EXPECT_LT(bench.rig().clock().NowMs() - started, 700000);
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, UpdateFailureTest, testing::ValuesIn(Failures()),
                         [](const testing::TestParamInfo<Failure>& param) {
                           std::string name = param.param.what;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) {
                               c = '_';
                             }
                           }
                           return name;
                         });

TEST(RunUpdateArgumentsTest, RefusesWhatItCannotWorkOn) {
  UpdateBench bench;
  ASSERT_EQ(bench.Capture(), kResultOk);
  ASSERT_EQ(bench.CheckFile(bench.WritePackage(test::ThreeImagePackage())), kResultOk);
  CHidDevice unlisted;  // not an object of the connected-device list
  ProgressRecord record;
  EXPECT_EQ(RunUpdate(nullptr, &record, bench.package(), bench.backup().record), kErrInvalid);
  EXPECT_EQ(RunUpdate(&unlisted, &record, bench.package(), bench.backup().record), kErrInvalid);
  // Nothing done yet and no update file: the first phase cannot start.
  EXPECT_EQ(RunUpdate(bench.monitor().device(), &record, FileHandle{}, bench.backup().record),
            kErrInvalid);
  EXPECT_EQ(RunUpdate(bench.monitor().device(), &record, bench.package(), FileHandle{}),
            kErrInvalid);
  // A device refused up front is no device the update ended with, and neither is the one
  // an earlier call left: the list may have deleted that one since.
  EXPECT_EQ(GetCurrentUpdateDevice(), bench.monitor().device());
  EXPECT_EQ(RunUpdate(&unlisted, &record, bench.package(), bench.backup().record), kErrInvalid);
  EXPECT_EQ(GetCurrentUpdateDevice(), nullptr);
  EXPECT_EQ(bench.rig().monitor().Settings().b8, 1u) << "the monitor was not touched";
  const std::optional<BackupRecord> onDisk = bench.BackupOnDisk();
  ASSERT_TRUE(onDisk.has_value());
  EXPECT_EQ(onDisk->stage, StageNew);
}

// Whether sub-image 1 fits is something only the monitor can tell. It is asked before the
// first change to the monitor, so a sub-image it cannot take ends the update as a file it
// cannot be updated with: nothing written, and closing leaves the monitor as it was with
// no record.
TEST(MonitorCapacityTest, SubImage1TooLargeIsRefusedBeforeAnythingChanges) {
  sim::MonitorConfig config = SmallMonitor();
  config.blockCount = 3;  // 1536 bytes for a 2000-byte image
  UpdateBench bench(config);
  const std::vector<std::uint8_t> flashBefore = bench.rig().monitor().BlockFlash();
  const sim::MonitorSettings before = bench.rig().monitor().Settings();
  ASSERT_EQ(bench.Capture(), kResultOk);
  ASSERT_EQ(bench.CheckFile(bench.WritePackage(test::ThreeImagePackage())), kResultOk);

  EXPECT_EQ(bench.Run(), kErrNoFittingBlock);
  EXPECT_EQ(MessageForResult(kErrNoFittingBlock).textId, 554);
  const std::optional<BackupRecord> onDisk = bench.BackupOnDisk();
  ASSERT_TRUE(onDisk.has_value());
  EXPECT_EQ(onDisk->stage, StageNew);
  EXPECT_TRUE(onDisk->images.empty()) << "no package attached";
  EXPECT_EQ(bench.rig().monitor().BlockFlash(), flashBefore);
  EXPECT_EQ(bench.rig().monitor().Settings().b8, before.b8) << "the monitor was not prepared";

  UpdateBookkeeping(bench.monitor(), bench.backup(), bench.PathSource()).RestoreOnCancel();
  const sim::MonitorSettings after = bench.rig().monitor().Settings();
  EXPECT_EQ(after.b8, before.b8);
  EXPECT_EQ(after.s54, before.s54);
  EXPECT_EQ(after.s53, before.s53);
  EXPECT_EQ(after.s45, before.s45);
  EXPECT_EQ(after.array22, before.array22);
  EXPECT_FALSE(std::filesystem::exists(bench.BackupPath()));
}

// Setting 45 kept in the A4 value is read only so that the restore puts it back; a monitor
// that does not answer that read gets 0, as a monitor without setting 45, and the update
// goes on.
TEST(SavedSettingsTest, AnUnreadableA4ValueIsRecordedAsOff) {
  sim::MonitorConfig config = SmallMonitor();
  config.setting45Control = sim::Setting45Control::kThroughA4;
  config.settingA4 = 1200;
  // The exchange that reads A4, found on a run without faults.
  std::uint64_t a4Read = 0;
  {
    UpdateBench probe(config);
    ASSERT_EQ(probe.Capture(), kResultOk);
    ASSERT_EQ(probe.CheckFile(probe.WritePackage(test::ThreeImagePackage())), kResultOk);
    probe.rig().monitor().ClearJournal();
    ASSERT_EQ(probe.Run(), kResultOk);
    for (const sim::JournalEntry& e : probe.rig().monitor().Journal()) {
      if (e.page == 0xFF01 && e.usage == 0xA4 && e.direction == sim::Direction::kGet) {
        a4Read = e.exchange;
        break;
      }
    }
    ASSERT_NE(a4Read, 0u);
    BackupRecord saved = probe.backup();
    ASSERT_EQ(ReadBackupRecord(&saved), kResultOk);
    EXPECT_EQ(saved.setting45, 1) << "1200 is on";
  }
  UpdateBench bench(config);
  ASSERT_EQ(bench.Capture(), kResultOk);
  ASSERT_EQ(bench.CheckFile(bench.WritePackage(test::ThreeImagePackage())), kResultOk);
  sim::FaultPlan faults;
  faults.failExchange = a4Read;
  bench.rig().monitor().SetFaults(faults);
  EXPECT_EQ(bench.Run(), kResultOk);
  BackupRecord saved = bench.backup();
  ASSERT_EQ(ReadBackupRecord(&saved), kResultOk);
  EXPECT_EQ(saved.setting45, 0);
}

// The power-cycle path of the main window: the monitor stays dark after its loader, the
// user switches it off and on, and the bookkeeping confirms the update.
TEST(PowerCycleTest, UpdateIsConfirmedAfterThePowerCycle) {
  sim::MonitorConfig config = SmallMonitor();
  config.returnsAfterLoader = false;
  UpdateBench bench(config);
  const std::uint32_t b8Before = bench.rig().monitor().Settings().b8;
  ASSERT_EQ(bench.Capture(), kResultOk);
  ASSERT_EQ(bench.CheckFile(bench.WritePackage(test::ThreeImagePackage())), kResultOk);
  ASSERT_EQ(bench.Run(), kErrNeedsPowerCycle);

  bench.rig().monitor().PowerCycle();
  bench.rig().clock().AdvanceMs(1000);
  const std::optional<BackupRecord> reread = bench.BackupOnDisk();
  ASSERT_TRUE(reread.has_value());
  bench.backup() = *reread;
  UpdateBookkeeping bookkeeping(bench.monitor(), bench.backup(), bench.PathSource());
  std::string version;
  ASSERT_TRUE(bookkeeping.VerifyUpdatedMonitor(&version));

  EXPECT_EQ(version, bench.ExpectedVersion());
  EXPECT_FALSE(std::filesystem::exists(bench.BackupPath()));
  EXPECT_TRUE(bench.FlashHoldsPackage());
  EXPECT_EQ(bench.rig().monitor().Settings().b8, b8Before);
  EXPECT_EQ(bench.rig().monitor().Settings().s54, 1u) << "setting 54 is back on";
}

}  // namespace
}  // namespace lf
