// The bookkeeping around the backup file against the emulated monitor, with the backup
// file beside a program path in a temporary folder.
#include "session/update_bookkeeping.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include "discovery/device_class.h"
#include "discovery/device_list.h"
#include "session/result_message.h"
#include "session/version_display.h"
#include "tests/transfer/update_bench.h"
#include "tests/updatefile/failing_file_calls.h"
#include "transfer/stage_codes.h"
#include "transfer/step_count.h"
#include "updatefile/file_calls.h"
#include "updatefile/update_store.h"

namespace lf {
namespace {

using test::PackagePlan;
using test::SmallMonitor;
using test::UpdateBench;

// Records the last range the bookkeeping sets on its window, so a test can compare it with the
// step count; -1 in either field means SetProgressRange was never called.
class RangeWindow : public BookkeepingWindow {
 public:
  // A later call overwrites the bounds of an earlier one, so only the last range set is seen.
  void SetProgressRange(int from, int to) override {
    low = from;
    high = to;
  }
  int low = -1;
  int high = -1;
};

// Edits the saved record in place (as a later phase of the update would have left it).
void EditBackup(UpdateBench& bench, int item, const void* data, std::size_t size) {
  // The item is changed on the in-memory record first, and then that record is saved to disk. An
  // ASSERT inside a void helper returns only from the helper, so the caller's later steps still
  // run after a failure here.
  ASSERT_EQ(SetFileItem(item, data, size, bench.backup().record), kResultOk);
  ASSERT_EQ(SaveBackupFile(bench.backup().record, UpdateFileStore(), bench.PathSource()),
            kResultOk);
}

// Reads every byte of the file; a missing path or a folder gives an empty string, so a
// before-and-after comparison also works when the path is not a regular file.
std::string FileText(const std::filesystem::path& path) {
  std::ostringstream text;
  if (std::filesystem::is_regular_file(path)) {
    // Binary mode and streaming the rdbuf copy the bytes unchanged, NUL bytes included.
    text << std::ifstream(path, std::ios::binary).rdbuf();
  }
  return text.str();
}

// A new start of the program: nothing in the store, the devices found afresh.
void NewStart() {
  ReleaseUpdateFiles();
  RemoveDevices(kClassAll);
}

// Every UpdateBookkeeping made by Fresh() shares monitor_ and backup_, so a change one object
// makes (backup_.stage, backup_.record, backup_.path) is what the next one sees.
class BookkeepingTest : public ::testing::Test {
 protected:
  // Each call builds a new object over the same fields. The tests read changes to backup_ back
  // after these calls, so monitor_ and backup_ must outlive every object returned here.
  UpdateBookkeeping Fresh() { return UpdateBookkeeping(monitor_, backup_, bench_.PathSource()); }

  // Declared first, bench_ is built before monitor_ and backup_ and destroyed after them.
  UpdateBench bench_;
  MonitorIdentity monitor_;
  BackupRecord backup_;
};

TEST_F(BookkeepingTest, CaptureRecordsTheMonitorAndSwitchesSetting54Off) {
  monitor_.SetDevice(bench_.rig().NormalDevice());
  // Taken before the capture, so the record and the later restore are checked against the
  // monitor's original values.
  const sim::MonitorSettings before = bench_.rig().monitor().Settings();
  ASSERT_EQ(Fresh().CaptureMonitorSettings(), kResultOk);

  EXPECT_EQ(bench_.rig().monitor().Settings().s54, 0u);
  const std::optional<BackupRecord> saved = bench_.BackupOnDisk();
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->stage, StageNew);
  EXPECT_EQ(saved->model, "KT304A");
  EXPECT_EQ(saved->serial, "20260001");
  EXPECT_EQ(saved->previousVersion, "100021000110003");
  EXPECT_EQ(saved->settingB8, static_cast<std::int32_t>(before.b8));
  EXPECT_EQ(saved->setting54, static_cast<std::int32_t>(before.s54));
  // The capture also fills backup_.path with the bench's backup path, which the cancel below
  // depends on.
  EXPECT_EQ(backup_.path, bench_.BackupPath().string());

  // Closing without an update puts setting 54 back and removes the file.
  Fresh().RestoreOnCancel();
  EXPECT_EQ(bench_.rig().monitor().Settings().s54, before.s54);
  EXPECT_FALSE(std::filesystem::exists(bench_.BackupPath()));
}

// A backup file that cannot be written is reported as such (text 556 with its path and
// reason), not as an update file that failed to open.
TEST_F(BookkeepingTest, CaptureThatCannotSaveTheRecordSaysWhyAndWhere) {
  monitor_.SetDevice(bench_.rig().NormalDevice());
  // A folder at the backup path makes the final rename fail, which is the step the expected reason
  // names.
  std::filesystem::create_directory(bench_.BackupPath());
  const ResultCode code = Fresh().CaptureMonitorSettings();
  EXPECT_EQ(code, kErrBackupNotWritten);
  EXPECT_EQ(MessageForResult(code).textId, 556);
  // The path and reason of the failed write can still be read after CaptureMonitorSettings has
  // returned.
  EXPECT_EQ(LastBackupWriteFailure().path, bench_.BackupPath().string());
  EXPECT_EQ(LastBackupWriteFailure().reason, "renaming into place: Is a directory");
}

TEST_F(BookkeepingTest, StartRemovesTheTemporariesOfCutOffSaves) {
  // A leftover temporary beside the backup path, with its dot-prefixed name and random suffix, is
  // removed by the start check even when there is no record at all.
  const std::filesystem::path stale = bench_.BackupPath().parent_path() / "..backup.x1Y2z3";
  std::ofstream(stale) << "cut off";
  std::string merged;
  // The check still returns false, because nothing on disk is a finished update.
  EXPECT_FALSE(Fresh().CheckLastUpdateOnStart(&merged));
  EXPECT_FALSE(std::filesystem::exists(stale));
}

TEST_F(BookkeepingTest, CancelKeepsTheFileWhenTheMonitorCannotBeRestoredOrTheUpdateBegan) {
  monitor_.SetDevice(bench_.rig().NormalDevice());
  ASSERT_EQ(Fresh().CaptureMonitorSettings(), kResultOk);

  // With the monitor unplugged, setting 54 cannot be written back, so the record on disk must
  // survive.
  bench_.rig().monitor().Unplug();
  Fresh().RestoreOnCancel();
  EXPECT_TRUE(std::filesystem::exists(bench_.BackupPath())) << "a failed restore keeps the file";

  bench_.rig().monitor().Plug();
  monitor_.SetDevice(bench_.rig().NormalDevice());
  // Setting the stage in the shared backup_ tells RestoreOnCancel that the update has begun; the
  // file stays and setting 54 stays off.
  backup_.stage = StageSettingsSaved;
  Fresh().RestoreOnCancel();
  EXPECT_TRUE(std::filesystem::exists(bench_.BackupPath())) << "past stage 100 the file stays";
  EXPECT_EQ(bench_.rig().monitor().Settings().s54, 0u);
}

TEST_F(BookkeepingTest, ResumeLoadsTheRecordAndSkipsTheCapture) {
  ASSERT_EQ(bench_.Capture(), kResultOk);
  ASSERT_EQ(bench_.CheckFile(bench_.WritePackage(test::ThreeImagePackage())), kResultOk);
  sim::FaultPlan faults;
  faults.neverEnterUpdateMode = true;
  bench_.rig().monitor().SetFaults(faults);
  // The monitor never enters update mode, so the run stops with the record left on disk at its
  // last saved stage.
  ASSERT_EQ(bench_.Run(), kErrNoResponse);  // stopped at stage 400 with the loader ahead
  // With the store emptied, LoadBackupOnStart has to read the record from disk and cannot reuse
  // the one in memory.
  NewStart();

  UpdateBookkeeping bookkeeping = Fresh();
  RangeWindow window;
  ASSERT_EQ(bookkeeping.LoadBackupOnStart(window), kResultOk);
  EXPECT_TRUE(bookkeeping.resume());
  // The stage, the monitor kind, the model, the serial and the previous version all come from the
  // loaded record.
  EXPECT_EQ(backup_.stage, StageImage1Done);
  EXPECT_EQ(monitor_.kind(), 1);
  EXPECT_EQ(monitor_.GetModelName(), "KT304A");
  EXPECT_EQ(monitor_.GetSerialNumber(), "20260001");
  EXPECT_EQ(monitor_.GetVersionDigits(0), "100021000110003");
  // The progress range runs from 0 to the steps still ahead according to the record, and that
  // count is above zero here.
  EXPECT_EQ(window.low, 0);
  EXPECT_EQ(window.high, static_cast<int>(ExpectedStepsFromBackup(backup_.record)));
  EXPECT_GT(window.high, 0);
  EXPECT_EQ(GetBackupVersionText(backup_), "10005-10001-10007");

  // In a resumed run the capture must leave the record unchanged, so the file's write time stays
  // the same.
  const auto written = std::filesystem::last_write_time(bench_.BackupPath());
  EXPECT_EQ(bookkeeping.CaptureMonitorSettings(), kResultOk);
  EXPECT_EQ(std::filesystem::last_write_time(bench_.BackupPath()), written);
}

TEST_F(BookkeepingTest, RefusedRecordIsDeletedAndLeavesNoTrace) {
  ASSERT_EQ(bench_.Capture(), kResultOk);
  // One byte for the kind, written into the record at StageNew, the combination this test treats
  // as inconsistent.
  const std::uint8_t loaderKind = 1;  // monitor kind 1 at stage 100 is inconsistent
  EditBackup(bench_, kItemMonitorKind, &loaderKind, 1);
  NewStart();

  // A null out-pointer is accepted. The check deletes the refused record from disk and from the
  // store.
  EXPECT_FALSE(Fresh().CheckLastUpdateOnStart(nullptr));
  UpdateBookkeeping bookkeeping = Fresh();
  RangeWindow window;
  ASSERT_EQ(bookkeeping.LoadBackupOnStart(window), kResultOk)
      << "the start check must not leave the refused record in the store";
  EXPECT_FALSE(std::filesystem::exists(bench_.BackupPath()));
  EXPECT_FALSE(bookkeeping.resume());
  // After the refusal, the record handle is back to an empty FileHandle and no resume is offered.
  EXPECT_EQ(backup_.record, FileHandle{});

  // The run goes on as a fresh one: the capture makes a new record.
  monitor_.SetDevice(bench_.rig().NormalDevice());
  // A capture after the refusal writes a new record, as in a fresh run.
  EXPECT_EQ(bookkeeping.CaptureMonitorSettings(), kResultOk);
  EXPECT_TRUE(std::filesystem::exists(bench_.BackupPath()));
}

// A file at the backup path that is not our record is the user's: it is moved aside with
// its bytes and the run goes on afresh; what cannot be moved or read is left where it is
// and the start refused. Either way the notice names the path.
TEST_F(BookkeepingTest, AFileThatIsNotOurRecordIsNeverDeleted) {
  const std::filesystem::path path = bench_.BackupPath();
  // Removes whatever is at the path first, a folder included, so each case starts from its own
  // content.
  const auto writeFile = [&](const std::string& bytes) {
    std::filesystem::remove_all(path);
    std::ofstream(path, std::ios::binary) << bytes;
  };
  const struct {
    const char* name;
    std::function<void()> arrange;
    ResultCode code;
  } cases[] = {
      {"a notes file", [&] { writeFile("my notes\n"); }, kResultOk},
      {"an empty file", [&] { writeFile(""); }, kResultOk},
      {"a file of the right size with a wrong checksum",
       [&] { writeFile(std::string(2 + 8 * 40, 'x')); }, kResultOk},
      {"a folder",
       [&] {
         std::filesystem::remove_all(path);
         std::filesystem::create_directory(path);
       },
       kErrCannotOpen},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    // Read before NewStart so the moved-aside copy can be compared with the original bytes; for
    // the folder case this is empty.
    const std::string before = FileText(path);
    NewStart();
    // No case counts as a finished update, so the start check returns false each time.
    EXPECT_FALSE(Fresh().CheckLastUpdateOnStart(nullptr));
    UpdateBookkeeping bookkeeping = Fresh();
    RangeWindow window;
    EXPECT_EQ(bookkeeping.LoadBackupOnStart(window), c.code);
    EXPECT_FALSE(bookkeeping.resume());
    // The start notice names the backup path in every case, both when the content is moved aside
    // and when it is left in place.
    EXPECT_NE(bookkeeping.startNotice().find(path.string()), std::string::npos)
        << bookkeeping.startNotice();
    // A folder cannot be moved aside as a file, so it stays at the path and the load fails with
    // kErrCannotOpen.
    if (c.code != kResultOk) {
      EXPECT_TRUE(std::filesystem::exists(path)) << "left where it is";
      continue;
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    std::string movedTo;
    // Looks for the moved-aside name in the backup folder. The copy is removed at the end of each
    // iteration, so at most one match is there for the next case.
    for (const auto& entry : std::filesystem::directory_iterator(path.parent_path())) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with(".backup.unreadable-")) {
        movedTo = entry.path().string();
      }
    }
    ASSERT_FALSE(movedTo.empty());
    EXPECT_NE(bookkeeping.startNotice().find(movedTo), std::string::npos)
        << bookkeeping.startNotice();
    EXPECT_EQ(FileText(movedTo), before);
    std::filesystem::remove(movedTo);
  }
  // Removes the last case's folder from the backup path.
  std::filesystem::remove_all(path);
}

TEST(BookkeepingStartTest, StartCheckRecognisesOnlyAFinishedUpdate) {
  // An update whose monitor stayed dark after its loader and was then power-cycled by the
  // user while the program was closed.
  sim::MonitorConfig config = SmallMonitor();
  // With this setting the monitor stays dark after its loader, so the run ends with
  // kErrNeedsPowerCycle.
  config.returnsAfterLoader = false;
  UpdateBench bench(config);
  const sim::MonitorSettings before = bench.rig().monitor().Settings();
  ASSERT_EQ(bench.Capture(), kResultOk);
  ASSERT_EQ(bench.CheckFile(bench.WritePackage(test::ThreeImagePackage())), kResultOk);
  ASSERT_EQ(bench.Run(), kErrNeedsPowerCycle);
  bench.rig().monitor().PowerCycle();
  bench.rig().clock().AdvanceMs(1000);

  struct Case {
    const char* what;
    const char* target;  // written into the record; null keeps it
    std::int32_t stage;
    bool finished;
  };
  const Case cases[] = {
      {"the monitor reports another version", "100090000010007", StageImage2Done, false},
      {"stage 600 is no longer in question", nullptr, StageImage3Done, false},
      {"stage 300 is not yet in question", nullptr, StagePrepared, false},
      {"the merged target version", "100050000010007", StageImage2Done, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewStart();
    {
      // Reloads the record from disk into a cleared bench.backup(), so that the edits below have a
      // loaded record to change; the block ends the loader before the edits.
      UpdateBookkeeping loader(bench.monitor(), bench.backup(), bench.PathSource());
      RangeWindow window;
      bench.backup() = BackupRecord{};
      ASSERT_EQ(loader.LoadBackupOnStart(window), kResultOk);
    }
    if (c.target != nullptr) {
      // 16 bytes: the 15 version characters and the terminating NUL.
      EditBackup(bench, kItemTargetVersion, c.target, 16);
    }
    // Kind 1 goes with StageImage1Done and StageImage2Done and 0 with the other stages, in the
    // pairs this test writes.
    std::uint8_t kind = c.stage == StageImage1Done || c.stage == StageImage2Done ? 1 : 0;
    EditBackup(bench, kItemMonitorKind, &kind, 1);
    // The stage is written as 4 bytes, the size of the int32 field.
    EditBackup(bench, kItemStage, &c.stage, 4);
    NewStart();

    UpdateBookkeeping bookkeeping(bench.monitor(), bench.backup(), bench.PathSource());
    std::string version;
    // A finished update returns true and deletes the record; any other case keeps the file for a
    // later start.
    EXPECT_EQ(bookkeeping.CheckLastUpdateOnStart(&version), c.finished);
    EXPECT_EQ(std::filesystem::exists(bench.BackupPath()), !c.finished);
    if (c.finished) {
      // The target 10005-00000-10007 has its middle group open; the merged result shows that group
      // filled with 10001, giving 100051000110007.
      EXPECT_EQ(version, "100051000110007");
      // A finished update also gives back the monitor's original b8, s54 and s53 settings.
      const sim::MonitorSettings after = bench.rig().monitor().Settings();
      EXPECT_EQ(after.b8, before.b8);
      EXPECT_EQ(after.s54, before.s54);
      EXPECT_EQ(after.s53, before.s53);
    }
  }
}

// An update that finished but was cut off before its record was deleted leaves the record
// at its last stage: the next start takes it as finished, with or without the monitor, and
// a deletion that is refused is told with the file's path and the reason.
TEST(BookkeepingStartTest, RecordAtTheLastStageIsAFinishedUpdate) {
  const struct Case {
    const char* what;
    bool connected;
    bool deletionRefused;
  } cases[] = {
      {"the monitor connected", true, false},
      {"the monitor not connected", false, false},
      {"the deletion refused", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new bench for each case, so no record or monitor state carries over from the previous
    // case.
    UpdateBench bench;
    const sim::MonitorSettings before = bench.rig().monitor().Settings();
    ASSERT_EQ(bench.Capture(), kResultOk);
    ASSERT_EQ(bench.CheckFile(bench.WritePackage(test::ThreeImagePackage())), kResultOk);
    ASSERT_EQ(bench.Run(), kResultOk);
    ASSERT_EQ(bench.BackupOnDisk()->stage, StageComplete);
    NewStart();
    if (!c.connected) {
      bench.rig().monitor().Unplug();
    }

    lf::testing::RefusingDeletion refusing;
    // Held in an optional so the refusing file calls are put in place only for the refusal case,
    // and are taken away when the iteration ends.
    std::optional<ScopedFileCalls> seam;
    if (c.deletionRefused) {
      seam.emplace(refusing);
    }
    UpdateBookkeeping bookkeeping(bench.monitor(), bench.backup(), bench.PathSource());
    std::string version;
    // A record at StageComplete counts as finished even without the monitor, and even when its
    // deletion is refused.
    EXPECT_TRUE(bookkeeping.CheckLastUpdateOnStart(&version));
    EXPECT_EQ(version, bench.ExpectedVersion());
    EXPECT_EQ(std::filesystem::exists(bench.BackupPath()), c.deletionRefused);
    const std::string failure = bookkeeping.DeletionFailureText();
    if (c.deletionRefused) {
      EXPECT_NE(failure.find(bench.BackupPath().string()), std::string::npos) << failure;
      EXPECT_NE(failure.find("Permission denied"), std::string::npos) << failure;
    } else {
      // When the deletion succeeds, no failure text is left.
      EXPECT_EQ(failure, "");
    }
    const sim::MonitorSettings after = bench.rig().monitor().Settings();
    EXPECT_EQ(after.s54, before.s54);
    EXPECT_EQ(after.s53, before.s53);
    EXPECT_EQ(after.s45, before.s45);
    EXPECT_EQ(after.b8, before.b8);
  }
}

TEST_F(BookkeepingTest, EstimateCountsTheImagesStillAhead) {
  // The estimate from the package: 10 + 20 + 30 = 60 seconds, which rounds up to one minute, plus
  // one minute, gives 2.
  ASSERT_EQ(bench_.Capture(), kResultOk);
  ASSERT_EQ(bench_.CheckFile(bench_.WritePackage(test::ThreeImagePackage())), kResultOk);
  // The bench's sub-images take 10, 20 and 30 seconds.
  EXPECT_EQ(Fresh().EstimateUpdateMinutes(bench_.package()), 2);

  // With an empty handle the estimate comes from backup_: at StagePrepared 100 + 50 + 30 = 180 s,
  // giving 3 + 1 = 4; after image 1 it is 80 s, giving 3; after image 2 it is 30 s, giving 2;
  // after image 3 nothing is left, giving 1.
  backup_.images[1].duration = 100;
  backup_.images[2].duration = 50;
  backup_.images[3].duration = 30;
  struct Case {
    std::int32_t stage;
    std::uint16_t minutes;
  };
  for (const Case& c : {Case{StagePrepared, 4}, Case{StageImage1Done, 3}, Case{StageImage2Done, 2},
                        Case{StageImage3Done, 1}}) {
    backup_.stage = c.stage;
    EXPECT_EQ(Fresh().EstimateUpdateMinutes(FileHandle{}), c.minutes) << "stage " << c.stage;
  }
}

TEST_F(BookkeepingTest, FileVersionTextFillsOpenGroupsFromTheMonitor) {
  monitor_.SetDevice(bench_.rig().NormalDevice());
  PackagePlan plan = test::ThreeImagePackage();
  // The first two groups are open (00000), so they are filled from the monitor's 10002 and 10001
  // and the last group 10007 is kept.
  plan.targetVersion = "000000000010007";
  ASSERT_EQ(bench_.CheckFile(bench_.WritePackage(plan)), kResultOk);
  EXPECT_EQ(GetFileVersionText(bench_.package(), monitor_), "10002-10001-10007");
  // An empty handle gives empty text, not the monitor's version.
  EXPECT_EQ(GetFileVersionText(FileHandle{}, monitor_), "");
}

}  // namespace
}  // namespace lf
