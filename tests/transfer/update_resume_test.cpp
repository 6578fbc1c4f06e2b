// Continuing an interrupted update from the backup file: at each stage code the new run
// starts at the first unfinished phase, and skips the preparation while the record says
// the monitor may be running its loader.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "protocol/setting_commands.h"
#include "sim/exchange_journal.h"
#include "tests/transfer/update_bench.h"
#include "transfer/engine_context.h"
#include "transfer/stage_codes.h"
#include "transfer/step_count.h"
#include "transfer/transfer_backup_items.h"
#include "transfer/transfer_block_image.h"
#include "transfer/transfer_loader_image.h"
#include "transfer/transfer_mode_switch.h"
#include "transfer/transfer_progress.h"
#include "transfer/transfer_settings.h"
#include "updatefile/update_store.h"

namespace lf {
namespace {

using test::PackagePlan;
using test::UpdateBench;
using test::VersionText;

struct Interrupted {
  StageCode stage;
  std::int32_t monitorKind;
  // What the resumed run must still do.
  bool prepares;
  bool writesImage1;
  int loaderImagesWritten;
  int loaderRequests;
};

void PrintTo(const Interrupted& s, std::ostream* out) {
  *out << "stage " << s.stage << ", monitor kind " << s.monitorKind;
}

std::size_t CountSets(const std::vector<sim::JournalEntry>& journal, std::uint16_t page,
                      std::uint16_t usage) {
  return static_cast<std::size_t>(
      std::count_if(journal.begin(), journal.end(), [&](const sim::JournalEntry& e) {
        return e.page == page && e.usage == usage && e.direction == sim::Direction::kSet;
      }));
}

class UpdateResumeTest : public testing::TestWithParam<Interrupted> {};

// The resumed run on a monitor whose block channel moves blocks of `blockSize` bytes.
void ResumeAt(const Interrupted& state, std::uint16_t blockSize) {
  sim::MonitorConfig config = test::SmallMonitor();
  config.blockSize = blockSize;
  UpdateBench bench(config);
  const std::vector<std::uint32_t> b8Before = {bench.rig().monitor().Settings().b8};
  const PackagePlan plan = test::ThreeImagePackage();
  ASSERT_EQ(bench.Capture(), kResultOk);
  ASSERT_EQ(bench.CheckFile(bench.WritePackage(plan)), kResultOk);
  if (state.stage > StageNew) {
    ReachState(bench, state.stage, state.monitorKind);
  }

  // A new start of the program finds the backup file and runs the update from it.
  ASSERT_EQ(bench.Restart(), kResultOk);
  ASSERT_TRUE(bench.monitor().device() != nullptr);
  EXPECT_EQ(bench.backup().stage, state.stage);
  bench.rig().monitor().ClearJournal();
  // At stage 100 the record holds no firmware yet: the window takes the count of the file.
  const int expectedSteps =
      static_cast<int>(state.stage == StageNew ? ExpectedStepsFromFile(bench.package())
                                               : ExpectedStepsFromBackup(bench.backup().record));
  SetProgressCounter(0);
  ASSERT_EQ(bench.Run(), kResultOk);
  EXPECT_EQ(ProgressCounter(), expectedSteps) << "the progress range set from the record";

  const std::vector<sim::JournalEntry> journal = bench.rig().monitor().Journal();
  // The preparation switches setting B8 off and on; the restore at the end writes it once.
  EXPECT_EQ(CountSets(journal, 0xFF00, 0xB8), state.prepares ? 3u : 1u);
  EXPECT_EQ(CountSets(journal, 0xFF02, 0xC4) > 0, state.writesImage1);
  EXPECT_EQ(CountSets(journal, 0xFF02, 0xF0), static_cast<std::size_t>(state.loaderImagesWritten));
  EXPECT_EQ(CountSets(journal, 0xFF02, 0xF9), static_cast<std::size_t>(state.loaderRequests));
  const std::optional<BackupRecord> onDisk = bench.BackupOnDisk();
  ASSERT_TRUE(onDisk.has_value());
  EXPECT_EQ(onDisk->stage, StageComplete);
  EXPECT_TRUE(bench.FlashHoldsPackage());
  EXPECT_EQ(bench.monitor().GetVersionDigits(1), bench.ExpectedVersion());
  EXPECT_EQ(std::vector<std::uint32_t>{bench.rig().monitor().Settings().b8}, b8Before);
}

// Progress moves in 512-byte units whatever the block size, so the resumed run's steps add
// up to the range set from the record for every block size, one that is no power of two
// among them.
TEST_P(UpdateResumeTest, ContinuesAtTheFirstUnfinishedPhase) {
  for (const int blockSize : {512, 1024, 4096, 1000}) {
    SCOPED_TRACE(testing::Message() << "blocks of " << blockSize << " bytes");
    ResumeAt(GetParam(), static_cast<std::uint16_t>(blockSize));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Stages, UpdateResumeTest,
    testing::Values(Interrupted{StageNew, kMonitorKindNormal, true, true, 2, 1},
                    Interrupted{StageSettingsSaved, kMonitorKindNormal, true, true, 2, 1},
                    Interrupted{StagePrepared, kMonitorKindNormal, true, true, 2, 1},
                    Interrupted{StageImage1Done, kMonitorKindNormal, true, false, 2, 1},
                    Interrupted{StageImage1Done, kMonitorKindLoader, false, false, 2, 0},
                    Interrupted{StageImage2Done, kMonitorKindLoader, false, false, 1, 0},
                    Interrupted{StageImage3Done, kMonitorKindNormal, true, false, 0, 0}),
    [](const testing::TestParamInfo<Interrupted>& param) {
      return "Stage" + std::to_string(param.param.stage) + "Kind" +
             std::to_string(param.param.monitorKind);
    });

}  // namespace
}  // namespace lf
