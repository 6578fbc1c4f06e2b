// The file-check worker: the verdict of the check reaches its owner from the worker
// thread, the package handle only on success.
#include "updatefile/file_check_thread.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/transfer/update_bench.h"
#include "updatefile/update_store.h"

namespace lf {
namespace {

using test::PackagePlan;
using test::UpdateBench;

// Stands in for the window that owns the check. It records the verdict and any handed-over handle,
// and counts every read of the monitor's model or version, so a test can see whether the check got
// as far as asking about the monitor.
class TestOwner : public FileCheckOwner {
 public:
  std::string MonitorModelName() override {
    ++monitorAsked;
    return model;
  }
  std::string MonitorVersionText() override {
    ++monitorAsked;
    return version;
  }
  void SetFileResult(ResultCode code) override { result = code; }
  void SetUpdateFile(FileHandle handle) override { package = handle; }

  std::string model;
  std::string version;
  ResultCode result = kErrFailed;
  FileHandle package{};
  int monitorAsked = 0;  // reads of the monitor's model or version
};

// Starts the suspended worker and yields until it stops; the worker must then report the normal
// exit code.
void RunToEnd(CFileThread& worker) {
  ASSERT_TRUE(worker.Resume());
  while (worker.IsRunning()) {
    std::this_thread::yield();
  }
  EXPECT_EQ(worker.ExitCode(), CThread::kExitNormal);
}

TEST(FileCheckThreadTest, LeavesTheVerdictAndOnlyAnAcceptedPackage) {
  UpdateBench bench;
  PackagePlan plan;
  plan.image1Version = sim::VersionWords{10005, 0, 0};
  const std::filesystem::path file = bench.WritePackage(plan);
  const std::string version = bench.monitor().GetVersionDigits(1);
  // An arbitrary handle placed in the owner before each run. A refused file must leave it as is;
  // an accepted file must replace it.
  const FileHandle earlier = static_cast<FileHandle>(12345);
  const std::filesystem::path missing = file.parent_path() / "missing.pnu";
  const std::filesystem::path garbage = file.parent_path() / "garbage.pnu";
  // Plain text that does not decode as an update file; the check reports it as kErrChecksum.
  std::ofstream(garbage) << "not an update file";
  const std::filesystem::path reversed = file.parent_path() / "reversed.pnu";
  PackagePlan reversedPlan = test::ThreeImagePackage();
  reversedPlan.image3Length = 100;  // its region would end at 99, below its start 4096
  test::WrittenPackage written;
  // The reversed file carries the right model and the monitor's own version, so only its broken
  // region can make the check refuse it.
  ASSERT_EQ(test::WritePackageFile(reversed, "KT304A", version, reversedPlan, &written), kResultOk);

  struct Case {
    const char* what;
    std::filesystem::path path;
    std::string model;
    std::string version;
    ResultCode expected;
  };
  // The model must match exactly: a different case or a prefix is a mismatch. An empty version
  // text from the monitor gives kErrFailed rather than a block or version verdict.
  const Case cases[] = {
      {"accepted", file, "KT304A", version, kResultOk},
      {"model differs in case", file, "kt304a", version, kErrModelMismatch},
      {"model is a prefix", file, "KT304", version, kErrModelMismatch},
      {"already applied", file, "KT304A", "100051000110003", kErrAlreadyApplied},
      {"no block for this version", file, "KT304A", "100011000110003", kErrNoFittingBlock},
      {"monitor gave no version", file, "KT304A", "", kErrFailed},
      {"file missing", missing, "KT304A", version, kErrCannotOpen},
      {"not an update file", garbage, "KT304A", version, kErrChecksum},
      {"a package that can never apply", reversed, "KT304A", version, kErrChecksum},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestOwner owner;
    owner.model = c.model;
    owner.version = c.version;
    owner.package = earlier;
    CFileThread worker;
    worker.SetOwner(&owner);
    worker.SetPath(c.path);
    RunToEnd(worker);
    EXPECT_EQ(owner.result, c.expected);
    // The monitor is asked only about a file that was loaded and can apply.
    const bool fileRefused = c.expected == kErrCannotOpen || c.expected == kErrChecksum;
    // Two reads, one of the model and one of the version, happen even when the model already
    // differs, so the count is 2 for every case that got past loading the file.
    EXPECT_EQ(owner.monitorAsked, fileRefused ? 0 : 2);
    if (c.expected == kResultOk) {
      EXPECT_NE(owner.package, earlier);
      std::uint16_t kind = 0;
      // Reading the kind item through the new handle shows it opens a loaded package, not just
      // some value other than the earlier one.
      EXPECT_EQ(GetFileItem(kItemKind, &kind, sizeof kind, owner.package), kResultOk);
      EXPECT_EQ(kind, 16);
    } else {
      EXPECT_EQ(owner.package, earlier) << "a refused file keeps the previous handle";
    }
  }
}

// With no owner set, the worker still runs to a normal exit on a path that cannot be opened, with
// nobody to report to.
TEST(FileCheckThreadTest, WithoutOwnerTheWorkerEndsWithoutTouchingAnything) {
  CFileThread worker;
  worker.SetPath("/nonexistent/update.pnu");
  RunToEnd(worker);
}

}  // namespace
}  // namespace lf
