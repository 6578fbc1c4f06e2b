// Power loss or a pulled cable at every exchange of a whole update, then a new start of the
// program from the backup file: the update completes, the backup file is never torn, and
// the flash ends up right. The exchanges are split into shards that run as separate tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <string>

#include "session/update_bookkeeping.h"
#include "tests/transfer/update_bench.h"
#include "transfer/stage_codes.h"

namespace lf {
namespace {

using test::PackagePlan;
using test::UpdateBench;

constexpr int kShards = 24;

PackagePlan SmallPackage() {
  PackagePlan plan;
  plan.image1Version = sim::VersionWords{10005, 0, 10007};
  plan.image1Length = 1000;
  plan.image2Length = 4096 + 600;
  plan.image3Length = 4096 + 100;
  return plan;
}

// The exchange numbers the update itself takes, after the capture and the file check.
struct ExchangeRange {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
};

std::uint64_t LastExchange(sim::EmulatedMonitor& monitor) {
  const std::vector<sim::JournalEntry> journal = monitor.Journal();
  return journal.empty() ? 0 : journal.back().exchange;
}

ExchangeRange MeasureUpdate() {
  UpdateBench bench;
  EXPECT_EQ(bench.Capture(), kResultOk);
  EXPECT_EQ(bench.CheckFile(bench.WritePackage(SmallPackage())), kResultOk);
  ExchangeRange range;
  range.first = LastExchange(bench.rig().monitor()) + 1;
  EXPECT_EQ(bench.Run(), kResultOk);
  range.last = LastExchange(bench.rig().monitor());
  return range;
}

// The main window's way through an update started from the backup file: up to four
// attempts, and the power-cycle confirmation when the monitor stays dark after its loader.
ResultCode FinishLikeTheWindow(UpdateBench& bench) {
  ResultCode code = bench.Restart();
  if (code != kResultOk) {
    return code;
  }
  for (int attempt = 0; attempt < 4; ++attempt) {
    code = bench.Run();
    if (code == kErrNeedsPowerCycle) {
      bench.rig().monitor().PowerCycle();
      bench.rig().clock().AdvanceMs(1000);
      const std::optional<BackupRecord> reread = bench.BackupOnDisk();
      if (!reread) {
        return kErrFailed;
      }
      bench.backup() = *reread;
      UpdateBookkeeping bookkeeping(bench.monitor(), bench.backup(), bench.PathSource());
      return bookkeeping.VerifyUpdatedMonitor(nullptr) ? kResultOk : kErrNeedsPowerCycle;
    }
    if (code == kResultOk) {
      return code;
    }
  }
  return code;
}

class InterruptionSweep : public testing::TestWithParam<int> {
 protected:
  static void SetUpTestSuite() { range_ = MeasureUpdate(); }
  static ExchangeRange range_;
};

ExchangeRange InterruptionSweep::range_;

TEST_P(InterruptionSweep, UpdateCompletesAfterAnInterruptionAtAnyExchange) {
  ASSERT_GT(range_.last, range_.first);
  int covered = 0;
  for (std::uint64_t n = range_.first + static_cast<std::uint64_t>(GetParam()); n <= range_.last;
       n += kShards) {
    const bool powerLoss = n % 2 == 0;
    SCOPED_TRACE(testing::Message()
                 << (powerLoss ? "power loss" : "cable pulled") << " at exchange " << n);
    UpdateBench bench;
    ASSERT_EQ(bench.Capture(), kResultOk);
    ASSERT_EQ(bench.CheckFile(bench.WritePackage(SmallPackage())), kResultOk);
    sim::FaultPlan faults;
    (powerLoss ? faults.powerLossAtExchange : faults.disconnectAtExchange) = n;
    bench.rig().monitor().SetFaults(faults);

    const ResultCode first = bench.Run();
    bench.rig().monitor().SetFaults({});
    if (powerLoss) {
      bench.rig().monitor().PowerOn();
    } else {
      bench.rig().monitor().Plug();
    }
    bench.rig().clock().AdvanceMs(30000);
    if (first == kResultOk) {
      continue;  // the fault fell on an exchange the update did not need to repeat
    }
    ++covered;
    const std::optional<BackupRecord> left = bench.BackupOnDisk();
    ASSERT_TRUE(left.has_value()) << "the backup file must load after the interruption";

    ASSERT_EQ(FinishLikeTheWindow(bench), kResultOk)
        << "stopped at stage " << left->stage << ", kind " << left->monitorKind;
    EXPECT_TRUE(bench.FlashHoldsPackage());
    EXPECT_EQ(bench.monitor().GetVersionDigits(1), bench.ExpectedVersion());
    const std::optional<BackupRecord> after = bench.BackupOnDisk();
    if (after) {
      EXPECT_EQ(after->stage, StageComplete);
    }
  }
  std::cout << "exchanges " << range_.first << ".." << range_.last << ", shard " << GetParam()
            << ": " << covered << " interruptions\n";
}

INSTANTIATE_TEST_SUITE_P(Shards, InterruptionSweep, testing::Range(0, kShards));

}  // namespace
}  // namespace lf
