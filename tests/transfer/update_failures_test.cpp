// An update that cannot finish ends with the code of its cause, and the backup file keeps
// the last finished phase for the next attempt.
#include <gtest/gtest.h>

#include <string>

#include "app/update_bookkeeping.h"
#include "tests/transfer/update_bench.h"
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
    Failure f{"sub-image 1 too large", {},           SmallMonitor(), test::ThreeImagePackage(),
              kErrImageTooLarge,       StagePrepared};
    f.config.blockCount = 3;  // 1536 bytes for a 2000-byte image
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
  EXPECT_EQ(bench.rig().monitor().Settings().b8, 1u) << "the monitor was not touched";
  const std::optional<BackupRecord> onDisk = bench.BackupOnDisk();
  ASSERT_TRUE(onDisk.has_value());
  EXPECT_EQ(onDisk->stage, StageNew);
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
