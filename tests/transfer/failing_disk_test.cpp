// The disk fails while the update saves its backup record: the update stops with the code
// of a record that cannot be written, the file keeps the last finished phase, and the next
// run (the disk working again) resumes there and completes.
#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>

#include "tests/transfer/update_bench.h"
#include "tests/updatefile/failing_file_calls.h"
#include "transfer/stage_codes.h"
#include "updatefile/backup_record.h"
#include "updatefile/file_calls.h"

namespace lf {
namespace {

using testing::DiskFault;

struct Fault {
  DiskFault fault;
  int error;
};

// Every save of a whole update of `plan`, from the first phase's, failed in turn; the kind
// of failure rotates through the steps of a save. The number of saves the update made.
int FailEverySave(const test::PackagePlan& plan) {
  const Fault faults[] = {{DiskFault::kTemporary, ENOSPC},
                          {DiskFault::kShortWrite, ENOSPC},
                          {DiskFault::kWrite, EIO},
                          {DiskFault::kSync, EIO},
                          {DiskFault::kRename, EIO}};
  int save = 1;
  for (bool fired = true; fired; ++save) {
    const Fault& f = faults[static_cast<std::size_t>(save - 1) % std::size(faults)];
    SCOPED_TRACE(::testing::Message()
                 << "save " << save << " fails, fault " << static_cast<int>(f.fault));
    test::UpdateBench bench;
    EXPECT_EQ(bench.Capture(), kResultOk);
    EXPECT_EQ(bench.CheckFile(bench.WritePackage(plan)), kResultOk);

    testing::FailingFileCalls calls(f.fault, f.error, save);
    ResultCode code = kResultOk;
    {
      const ScopedFileCalls seam(calls);
      code = bench.Run();
    }
    fired = calls.fired();
    if (!fired) {
      EXPECT_EQ(code, kResultOk) << "every save of the update has been failed once";
      break;
    }
    EXPECT_EQ(code, kErrBackupNotWritten);
    EXPECT_EQ(LastBackupWriteFailure().path, bench.BackupPath().string());
    const std::optional<BackupRecord> onDisk = bench.BackupOnDisk();
    EXPECT_TRUE(onDisk.has_value()) << "the previous record stays loadable";

    // The next run, the disk working again, resumes from the record and completes.
    EXPECT_EQ(bench.Restart(), kResultOk);
    EXPECT_EQ(bench.backup().stage, onDisk ? onDisk->stage : -1);
    EXPECT_NE(bench.monitor().device(), nullptr);
    if (bench.monitor().device() != nullptr) {
      EXPECT_EQ(bench.Run(), kResultOk);
    }
    EXPECT_TRUE(bench.FlashHoldsPackage());
    EXPECT_EQ(bench.monitor().GetVersionDigits(1), bench.ExpectedVersion());
  }
  return save - 1;
}

TEST(FailingDiskTest, EverySaveOfTheUpdateFailsOnceAndTheNextRunResumes) {
  // Sub-images 2 and 3 share one stay in the loader; sub-image 3 alone enters it in the
  // phase of sub-image 3.
  test::PackagePlan withoutImage2 = test::ThreeImagePackage();
  withoutImage2.image2Length = 0;
  for (const test::PackagePlan& plan : {test::ThreeImagePackage(), withoutImage2}) {
    SCOPED_TRACE(plan.image2Length == 0 ? "sub-images 1 and 3" : "sub-images 1, 2 and 3");
    EXPECT_GE(FailEverySave(plan), 7) << "a save after every phase and every mode switch";
  }
}

}  // namespace
}  // namespace lf
