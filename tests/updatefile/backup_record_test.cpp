#include "updatefile/backup_record.h"

#include <gtest/gtest.h>

#include "platform/executable_path.h"
#include "tests/updatefile/update_fixtures.h"
#include "updatefile/atomic_file.h"
#include "updatefile/layouts.h"
#include "updatefile/update_file_store.h"

namespace lf {
namespace {

using testing::MakeBlock;
using testing::MakeRecord;
using testing::SaveObject;
using testing::TempFolder;

TEST(BackupPath, CutAfterTheLastSeparator) {
  const struct {
    const char* executable;
    const char* backup;
  } cases[] = {
      {"C:\\Tools\\x\\app.exe", "C:\\Tools\\x\\.backup"},
      {"/opt/lumaflash/bin/lumaflash", "/opt/lumaflash/bin/.backup"},
      {"/a\\b/c", "/a\\b/.backup"},
      {"/lumaflash", "/.backup"},
      {"lumaflash", ".backup"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BackupPathFor(c.executable), c.backup) << c.executable;
  }
  EXPECT_EQ(BackupPath([] { return std::nullopt; }), "");
}

TEST(BackupPath, TheRunningProgramsPath) {
  const std::optional<std::string> path = ExecutablePath();
  ASSERT_TRUE(path.has_value());
  EXPECT_TRUE(path->ends_with("/backup_record_test")) << *path;
  EXPECT_TRUE(std::filesystem::is_regular_file(*path));
}

class BackupRecordTest : public ::testing::Test {
 protected:
  ExecutablePathSource Executable() const {
    return [this] { return std::optional<std::string>((folder_ / "lumaflash").string()); };
  }
  BackupMonitorValues Values() const {
    BackupMonitorValues values;
    values.monitorKind = 0;
    values.model = "HN530";
    values.serial = "AB123456";
    values.previousVersion = "000010000200003";
    values.settingB8 = 1;
    values.setting54 = 1;
    return values;
  }
  // A backup file written the way an earlier run would have left it.
  void WriteBackup(const CMonitorStateRecord& record) { SaveObject(folder_, ".backup", record); }

  TempFolder folder_;
  CUpdateFileStore store_;
};

TEST_F(BackupRecordTest, CreateSaveAndLoadInANewRun) {
  EXPECT_FALSE(BackupFileExists(Executable()));
  BackupRecord created;
  ASSERT_EQ(CreateBackupRecord(Values(), &created, store_), kResultOk);
  EXPECT_EQ(created.stage, 100);
  EXPECT_EQ(created.path, "");
  ASSERT_EQ(SaveBackupFile(&created, store_, Executable()), kResultOk);
  EXPECT_EQ(created.path, (folder_ / ".backup").string());
  EXPECT_TRUE(BackupFileExists(Executable()));

  CUpdateFileStore nextRun;
  BackupRecord loaded;
  ASSERT_EQ(LoadBackupRecord(&loaded, nextRun, Executable()), kResultOk);
  EXPECT_EQ(loaded.path, created.path);
  EXPECT_EQ(loaded.model, "HN530");
  EXPECT_EQ(loaded.serial, "AB123456");
  EXPECT_EQ(loaded.previousVersion, "000010000200003");
  EXPECT_EQ(loaded.targetVersion, "");
  EXPECT_EQ(loaded.stage, 100);
  EXPECT_EQ(loaded.settingB8, 1);
  EXPECT_EQ(loaded.setting54, 1);
  EXPECT_EQ(loaded.setting45, 0);
  EXPECT_TRUE(loaded.images.empty());
}

TEST_F(BackupRecordTest, TheCreatedRecordIsTheOneAPackageAttachesTo) {
  BackupRecord backup;
  ASSERT_EQ(CreateBackupRecord(Values(), &backup, store_), kResultOk);
  CUpdatePackage package = testing::MakePackage({"000010000000000"}, "HN530");
  FileHandle handle{};
  ASSERT_EQ(store_.LoadUpdateFile(SaveObject(folder_, "p.pnu", package), &handle), kResultOk);
  ASSERT_EQ(store_.AttachPackageToStateRecord(handle), kResultOk);
  ASSERT_EQ(SaveBackupFile(backup.record, store_, Executable()), kResultOk);

  CUpdateFileStore nextRun;
  BackupRecord loaded;
  ASSERT_EQ(LoadBackupRecord(&loaded, nextRun, Executable()), kResultOk);
  EXPECT_EQ(loaded.targetVersion, "000010000200003");
  ASSERT_EQ(loaded.images.size(), 3u);
  EXPECT_EQ(loaded.images.at(2).size, 240u);
  EXPECT_EQ(loaded.images.at(3).start, 0x3000u);
}

TEST_F(BackupRecordTest, CreateRefusesWhatTheFileCouldNotHold) {
  BackupRecord backup;
  BackupMonitorValues values = Values();
  values.model = "ZZ999";
  EXPECT_EQ(CreateBackupRecord(values, &backup, store_), kErrNotSupported);
  values = Values();
  values.settingB8 = 2;
  EXPECT_EQ(CreateBackupRecord(values, &backup, store_), kErrInvalid);
  EXPECT_EQ(CreateBackupRecord(Values(), nullptr, store_), kErrInvalid);
  ASSERT_EQ(CreateBackupRecord(Values(), &backup, store_), kResultOk);
  EXPECT_EQ(CreateBackupRecord(Values(), &backup, store_), kErrBackupLoaded);
}

TEST_F(BackupRecordTest, WithoutTheProgramsPath) {
  const ExecutablePathSource none = [] { return std::nullopt; };
  BackupRecord backup;
  ASSERT_EQ(CreateBackupRecord(Values(), &backup, store_), kResultOk);
  EXPECT_EQ(SaveBackupFile(backup.record, store_, none), kErrNoExecutablePath);
  EXPECT_FALSE(BackupFileExists(none));
  BackupRecord loaded;
  CUpdateFileStore other;
  EXPECT_EQ(LoadBackupRecord(&loaded, other, none), kErrCannotOpen);
}

TEST_F(BackupRecordTest, MonitorKind1IsConsistentOnlyInTheLoaderStages) {
  const struct {
    std::uint16_t stage;
    ResultCode code;
  } cases[] = {{300, kErrChecksum}, {400, kResultOk}, {500, kResultOk}, {600, kErrChecksum}};
  for (const auto& c : cases) {
    CMonitorStateRecord record = MakeRecord();
    record.monitorKind = 1;
    record.stage = c.stage;
    WriteBackup(record);
    CUpdateFileStore store;
    BackupRecord loaded;
    EXPECT_EQ(LoadBackupRecord(&loaded, store, Executable()), c.code) << c.stage;
    EXPECT_EQ(loaded.stage, c.stage) << "filled before the check";
  }
  EXPECT_TRUE(BackupRecordIsConsistent(0, 300));
}

TEST_F(BackupRecordTest, MissingSubImagesAreSkipped) {
  CMonitorStateRecord record = MakeRecord();
  record.block = MakeBlock("000010000000000", {2, 3});
  record.stage = 400;
  WriteBackup(record);
  BackupRecord loaded;
  ASSERT_EQ(LoadBackupRecord(&loaded, store_, Executable()), kResultOk);
  EXPECT_FALSE(loaded.images.contains(1));
  EXPECT_EQ(loaded.images.at(2).duration, 20u);
  // The record is now the one in use: a second load meets it in the store.
  BackupRecord again;
  EXPECT_EQ(LoadBackupRecord(&again, store_, Executable()), kErrBackupLoaded);
}

TEST_F(BackupRecordTest, DamagedBackupFilesAreRefusedAndNothingElseIsTouched) {
  WriteBackup(MakeRecord());
  const std::vector<std::uint8_t> intact = testing::ReadBytes(folder_ / ".backup");
  testing::WriteBytes(folder_ / "neighbour", {1, 2, 3});
  std::vector<std::uint8_t> torn = intact;
  torn.resize(intact.size() / 2);
  std::vector<std::uint8_t> flipped = intact;
  flipped[20] ^= 4;
  SaveObject(folder_, "package", testing::MakePackage({"000010000000000"}));
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    ResultCode code;
  } cases[] = {
      {"torn", torn, kErrChecksum},
      {"one bit flipped", flipped, kErrChecksum},
      {"empty", {}, kErrChecksum},
      {"another kind", testing::ReadBytes(folder_ / "package"), kErrItemUnavailable},
  };
  for (const auto& c : cases) {
    testing::WriteBytes(folder_ / ".backup", c.bytes);
    CUpdateFileStore store;
    BackupRecord loaded;
    EXPECT_EQ(LoadBackupRecord(&loaded, store, Executable()), c.code) << c.name;
    EXPECT_EQ(testing::ReadBytes(folder_ / ".backup"), c.bytes) << c.name;
    EXPECT_EQ(testing::ReadBytes(folder_ / "neighbour"), (std::vector<std::uint8_t>{1, 2, 3}));
  }
}

TEST_F(BackupRecordTest, AnInterruptedSaveLeavesThePreviousRecord) {
  BackupRecord backup;
  ASSERT_EQ(CreateBackupRecord(Values(), &backup, store_), kResultOk);
  ASSERT_EQ(SaveBackupFile(&backup, store_, Executable()), kResultOk);
  const std::vector<std::uint8_t> saved = testing::ReadBytes(backup.path);
  const std::uint32_t stage = 200;
  ASSERT_EQ(store_.SetFileItem(6, &stage, 4, backup.record), kResultOk);
  {
    // The save of stage 200 is cut off after writing, before the rename.
    AtomicFileWriter writer;
    ASSERT_EQ(writer.Open(backup.path), kResultOk);
    ASSERT_EQ(writer.Write(std::vector<std::uint8_t>(100, 0xEE)), kResultOk);
  }
  EXPECT_EQ(testing::ReadBytes(backup.path), saved);
  CUpdateFileStore nextRun;
  BackupRecord loaded;
  ASSERT_EQ(LoadBackupRecord(&loaded, nextRun, Executable()), kResultOk);
  EXPECT_EQ(loaded.stage, 100);
  // Completed, the save replaces the record.
  ASSERT_EQ(SaveBackupFile(backup.record, store_, Executable()), kResultOk);
  CUpdateFileStore third;
  ASSERT_EQ(LoadBackupRecord(&loaded, third, Executable()), kResultOk);
  EXPECT_EQ(loaded.stage, 200);
}

}  // namespace
}  // namespace lf
