/*
 * Tests the backup record that carries an update across program runs. Covered are where its file
 * goes (beside the program, in a state folder for installed or unwritable locations, or in an
 * override folder), how it is created from monitor values, saved through an atomic write and
 * loaded into a fresh CUpdateFileStore standing for the next run, and how damaged, foreign, linked
 * or unwritable files are judged and reported. The fixture gives each test a temporary folder as
 * the program's folder plus one store. ScopedEnv and a file-call seam let tests change the
 * environment and fail single disk calls.
 */
#include "updatefile/backup_record.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <regex>

#include "platform/executable_path.h"
#include "tests/support/other_user.h"
#include "tests/updatefile/failing_file_calls.h"
#include "tests/updatefile/update_fixtures.h"
#include "updatefile/atomic_file.h"
#include "updatefile/container.h"
#include "updatefile/file_calls.h"
#include "updatefile/layouts.h"
#include "updatefile/update_file_store.h"

namespace lf {
namespace {

using testing::MakeBlock;
using testing::MakeRecord;
using testing::SaveObject;
using testing::TempFolder;

// The record is ".backup" in the program's folder, cut at the last separator of either kind.
// "/a\\b/c" cuts at the final '/', giving "/a\\b/.backup", and a bare name gives ".backup" alone.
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
  // Without a program path there is no path at all.
  EXPECT_EQ(BackupPath([] { return std::nullopt; }), "");
}

// XDG_STATE_HOME is taken only when set, non-empty and absolute, with the program's folder name
// appended. Otherwise HOME is used under .local/state. If neither qualifies, the result is empty,
// as the relative pair shows.
TEST(BackupPath, StateFolderFromTheEnvironment) {
  const struct {
    const char* xdgStateHome;
    const char* home;
    const char* folder;
  } cases[] = {
      {"/s", "/home/u", "/s/lumaflash"},
      {nullptr, "/home/u", "/home/u/.local/state/lumaflash"},
      {"", "/home/u", "/home/u/.local/state/lumaflash"},
      // A relative XDG_STATE_HOME is no state folder; HOME decides.
      {"state", "/home/u", "/home/u/.local/state/lumaflash"},
      {nullptr, nullptr, ""},
      {"rel", "also-rel", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BackupStateFolder(c.xdgStateHome, c.home), c.folder)
        << (c.xdgStateHome ? c.xdgStateHome : "(unset)") << " " << (c.home ? c.home : "(unset)");
  }
}

// Sets an environment variable for the test's lifetime (nullptr: unset).
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied into a string at once, because the pointer getenv returns may change
    // with the setenv or unsetenv that follows.
    if (const char* old = std::getenv(name)) {
      old_ = old;
    }
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  // A variable that was unset before the guard is unset again rather than left with the test's
  // value.
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  // Without copies, no two guards can restore the same variable.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  // Only the pointer is kept, so the name must outlive the guard; every caller here passes a
  // string literal.
  const char* name_;
  std::optional<std::string> old_;
};

// Only the listed system folders count, and a prefix must end at a separator: "/usrlocal/..." and
// a bare name are not installed.
TEST(BackupPath, InstalledProgramsNeverKeepTheRecordBesideThemselves) {
  const struct {
    const char* path;
    bool installed;
  } cases[] = {
      {"/usr/bin/lumaflash", true},
      {"/usr/local/bin/lumaflash", true},
      {"/bin/lumaflash", true},
      {"/sbin/lumaflash", true},
      {"/opt/lumaflash/lumaflash", false},
      {"/home/u/src/build/app/lumaflash", false},
      {"/usrlocal/lumaflash", false},
      {"lumaflash", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsInstalledProgramPath(c.path), c.installed) << c.path;
  }
  // Even where the folder may be written (root may write /usr/bin), the record goes to the
  // state folder.
  const ScopedEnv state("XDG_STATE_HOME", "/tmp/lf-state-for-test");
  EXPECT_EQ(BackupPath([] { return std::optional<std::string>("/usr/bin/lumaflash"); }),
            "/tmp/lf-state-for-test/lumaflash/.backup");
}

TEST(BackupPath, TheRunningProgramsPath) {
  const std::optional<std::string> path = ExecutablePath();
  ASSERT_TRUE(path.has_value());
  EXPECT_TRUE(path->ends_with("/backup_record_test")) << *path;
  EXPECT_TRUE(std::filesystem::is_regular_file(*path));
}

// Executable() reports a program inside the temporary folder, so the default record path is that
// folder's ".backup".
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
  // Creates and saves a record at stage 100, then moves the store's copy on to stage 200
  // as the update would before its next save; the bytes of the saved file.
  std::vector<std::uint8_t> SaveThenAdvance(BackupRecord* backup) {
    EXPECT_EQ(CreateBackupRecord(Values(), backup, store_), kResultOk);
    EXPECT_EQ(SaveBackupFile(backup, store_, Executable()), kResultOk);
    const std::uint32_t stage = 200;
    EXPECT_EQ(store_.SetFileItem(6, &stage, 4, backup->record), kResultOk);
    // The change to 200 touched only the store's copy, so these bytes are still the stage-100
    // file. Later tests compare against them to show a failed save left it alone.
    return testing::ReadBytes(backup->path);
  }
  // A backup file written the way an earlier run would have left it.
  void WriteBackup(const CMonitorStateRecord& record) { SaveObject(folder_, ".backup", record); }

  TempFolder folder_;
  // A record created or loaded here stays in this store, which is why a second create or load into
  // it is refused with kErrBackupLoaded.
  CUpdateFileStore store_;
};

// A created record starts at stage 100 with no path; the path is filled only by a successful save.
// With no package attached, the target version and images load empty.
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

  // A new store stands for the next run, so the loaded values come from the file alone.
  CUpdateFileStore nextRun;
  BackupRecord loaded;
  ASSERT_EQ(LoadBackupRecord(&loaded, nextRun, Executable()), kResultOk);
  EXPECT_EQ(loaded.targetVersion, "000010000200003");
  ASSERT_EQ(loaded.images.size(), 3u);
  EXPECT_EQ(loaded.images.at(2).size, 240u);
  EXPECT_EQ(loaded.images.at(3).start, 0x3000u);
}

// The steps build on one another. Each step changes the record, saves it, and compares the file
// with a fresh serialisation of the same record put through EncodeContainer.
TEST_F(BackupRecordTest, EverySaveWritesTheFileAWholeEncodingWouldGive) {
  // Saves after the first encipher again only what changed; the file must not show it.
  BackupRecord backup;
  ASSERT_EQ(CreateBackupRecord(Values(), &backup, store_), kResultOk);
  FileHandle first{};
  FileHandle larger{};
  CUpdatePackage package = testing::MakePackage({"000010000000000"}, "HN530");
  ASSERT_EQ(store_.LoadUpdateFile(SaveObject(folder_, "p.pnu", package), &first), kResultOk);
  package.blocks.begin()->second.images.at(1).payload = CopyPayload(testing::Bytes(4099, 1));
  ASSERT_EQ(store_.LoadUpdateFile(SaveObject(folder_, "q.pnu", package), &larger), kResultOk);
  const auto setNumber = [&](int item, std::uint32_t value) {
    // An ASSERT inside the lambda returns from the lambda only, not from the test.
    ASSERT_EQ(store_.SetFileItem(item, &value, 4, backup.record), kResultOk);
  };
  const struct {
    const char* name;
    std::function<void()> change;
  } steps[] = {
      {"the new record", [] {}},
      {"a package attached",
       [&] { ASSERT_EQ(store_.AttachPackageToStateRecord(first), kResultOk); }},
      {"the stage", [&] { setNumber(kItemStage, 400); }},
      {"the monitor kind, in the first block", [&] { setNumber(kItemMonitorKind, 1); }},
      {"a package of another size",
       [&] { ASSERT_EQ(store_.AttachPackageToStateRecord(larger), kResultOk); }},
      {"the last sub-image's bytes",
       [&] {
         // The last sub-image gets a payload of the same size with its final byte flipped, and the
         // new location is written back. The record's contents change while its size stays the
         // same.
         SubImageInfo info;
         ASSERT_EQ(store_.GetFileItem(kItemSubImage3, &info, sizeof info, backup.record),
                   kResultOk);
         std::vector<std::uint8_t> bytes = testing::Bytes(info.size, 3);
         bytes.back() ^= 0xFF;
         ASSERT_EQ(store_.RegisterPayload(bytes, &info.location), kResultOk);
         ASSERT_EQ(store_.SetFileItem(kItemSubImage3, &info, sizeof info, backup.record),
                   kResultOk);
       }},
      {"the package before again",
       [&] { ASSERT_EQ(store_.AttachPackageToStateRecord(first), kResultOk); }},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    step.change();
    ASSERT_EQ(SaveBackupFile(&backup, store_, Executable()), kResultOk);
    std::vector<std::uint8_t> plain;
    std::vector<std::uint8_t> whole;
    ASSERT_EQ(store_.SerialiseObject(backup.record, &plain), kResultOk);
    ASSERT_EQ(EncodeContainer(plain, &whole), kResultOk);
    EXPECT_EQ(testing::ReadBytes(backup.path), whole);
  }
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
  // The store's own refusals come before a value the record cannot hold.
  values.model = "ZZ999";
  EXPECT_EQ(CreateBackupRecord(values, &backup, store_), kErrNotSupported);
  ASSERT_EQ(CreateBackupRecord(Values(), &backup, store_), kResultOk);
  // With a record already in the store, even a value that would be invalid (setting 54 at −1
  // below) is met with kErrBackupLoaded first.
  EXPECT_EQ(CreateBackupRecord(Values(), &backup, store_), kErrBackupLoaded);
  values = Values();
  values.setting54 = -1;
  EXPECT_EQ(CreateBackupRecord(values, &backup, store_), kErrBackupLoaded);
}

TEST_F(BackupRecordTest, WithoutTheProgramsPath) {
  const ExecutablePathSource none = [] { return std::nullopt; };
  BackupRecord backup;
  ASSERT_EQ(CreateBackupRecord(Values(), &backup, store_), kResultOk);
  // With no program path and no override, saving, checking and loading all fail without touching
  // any file.
  EXPECT_EQ(SaveBackupFile(backup.record, store_, none), kErrNoExecutablePath);
  EXPECT_FALSE(BackupFileExists(none));
  BackupRecord loaded;
  CUpdateFileStore other;
  EXPECT_EQ(LoadBackupRecord(&loaded, other, none), kErrCannotOpen);
}

// A program whose folder cannot be written (here: it does not exist, which no account can
// write) keeps its record in the state folder, creates that folder for its owner alone,
// and finds the record there again in the next run.
TEST_F(BackupRecordTest, ProgramFolderNotWritableKeepsTheRecordInTheStateFolder) {
  const ExecutablePathSource installed = [this] {
    return std::optional<std::string>((folder_ / "usr" / "bin" / "lumaflash").string());
  };
  // The value is a temporary path's string, which lives long enough because setenv copies it
  // during the constructor.
  const ScopedEnv state("XDG_STATE_HOME", (folder_ / "state").c_str());
  const std::string expected = (folder_ / "state" / "lumaflash" / ".backup").string();
  EXPECT_EQ(BackupPath(installed), expected);
  EXPECT_FALSE(BackupFileExists(installed));

  BackupRecord created;
  ASSERT_EQ(CreateBackupRecord(Values(), &created, store_), kResultOk);
  ASSERT_EQ(SaveBackupFile(&created, store_, installed), kResultOk);
  EXPECT_EQ(created.path, expected);
  // The state folder and its subfolder are both created with mode 0700.
  for (const char* folder : {"state", "state/lumaflash"}) {
    struct stat info {};
    ASSERT_EQ(::stat((folder_ / folder).c_str(), &info), 0) << folder;
    EXPECT_EQ(info.st_mode & 0777, 0700u) << folder;
  }
  // Nothing is made where the program would stand.
  EXPECT_FALSE(std::filesystem::exists(folder_ / "usr"));

  EXPECT_TRUE(BackupFileExists(installed));
  CUpdateFileStore nextRun;
  BackupRecord loaded;
  ASSERT_EQ(LoadBackupRecord(&loaded, nextRun, installed), kResultOk);
  EXPECT_EQ(loaded.path, expected);
  EXPECT_EQ(loaded.serial, "AB123456");

  // Without XDG_STATE_HOME the state folder is under HOME.
  const ScopedEnv noState("XDG_STATE_HOME", nullptr);
  const ScopedEnv home("HOME", (folder_ / "home").c_str());
  EXPECT_EQ(BackupPath(installed), (folder_ / "home/.local/state/lumaflash/.backup").string());
  // The save follows the new HOME and creates the folders under it.
  ASSERT_EQ(SaveBackupFile(created.record, store_, installed), kResultOk);
  EXPECT_TRUE(std::filesystem::is_regular_file(folder_ / "home/.local/state/lumaflash/.backup"));
}

TEST_F(BackupRecordTest, TheOverrideFolderTakesTheRecordUntilItIsCleared) {
  std::filesystem::create_directory(folder_ / "emulated");
  SetBackupFolderOverride((folder_ / "emulated").string());
  EXPECT_EQ(BackupPath(Executable()), (folder_ / "emulated" / ".backup").string());
  // The override holds even without the program's path.
  EXPECT_EQ(BackupPath([] { return std::nullopt; }), (folder_ / "emulated" / ".backup").string());
  BackupRecord backup;
  ASSERT_EQ(CreateBackupRecord(Values(), &backup, store_), kResultOk);
  ASSERT_EQ(SaveBackupFile(&backup, store_, Executable()), kResultOk);
  EXPECT_TRUE(std::filesystem::exists(folder_ / "emulated" / ".backup"));
  EXPECT_TRUE(BackupFileExists(Executable()));
  // An empty value clears the override. The path falls back to the program's folder, where nothing
  // was saved, so the file no longer exists there.
  SetBackupFolderOverride({});
  EXPECT_EQ(BackupPath(Executable()), (folder_ / ".backup").string());
  EXPECT_FALSE(BackupFileExists(Executable()));
}

// A record that cannot be written is reported as such, with its path and the system's
// reason, never as an update file that cannot be opened.
TEST_F(BackupRecordTest, ARecordThatCannotBeWrittenNamesItsPathAndReason) {
  testing::WriteBytes(folder_ / "file", {1});
  const struct {
    const char* name;
    std::function<void()> arrange;
    ExecutablePathSource executable;
    std::string path;
    std::string reason;
  } cases[] = {
      {"a folder stands at the record's path",
       [this] { std::filesystem::create_directory(folder_ / ".backup"); }, Executable(),
       (folder_ / ".backup").string(), "renaming into place: Is a directory"},
      {"the state folder cannot be created", [] {},
       [this] { return std::optional<std::string>((folder_ / "no" / "lumaflash").string()); },
       (folder_ / "file/lumaflash/.backup").string(),
       "creating the folder " + (folder_ / "file/lumaflash").string() + ": Not a directory"},
  };
  // State is set before the cases run. The fixture's program folder is writable and keeps its
  // record; the path under the missing "no" folder goes to the state folder, which is a regular
  // file here, so creating a folder inside it fails.
  const ScopedEnv state("XDG_STATE_HOME", (folder_ / "file").c_str());
  BackupRecord backup;
  ASSERT_EQ(CreateBackupRecord(Values(), &backup, store_), kResultOk);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    // A failed save leaves the path empty and reports the full path it meant to write along with
    // the system's message.
    EXPECT_EQ(SaveBackupFile(&backup, store_, c.executable), kErrBackupNotWritten);
    EXPECT_EQ(backup.path, "");
    EXPECT_EQ(LastBackupWriteFailure().path, c.path);
    EXPECT_EQ(LastBackupWriteFailure().reason, c.reason);
  }
}

// Whatever stands at the record's path, the save leaves a regular file of its own there
// and never writes through a link.
TEST_F(BackupRecordTest, ALinkAtTheRecordsPathIsReplacedNotFollowed) {
  testing::WriteBytes(folder_ / "elsewhere", {7, 7, 7});
  std::filesystem::create_symlink(folder_ / "elsewhere", folder_ / ".backup");
  BackupRecord backup;
  ASSERT_EQ(CreateBackupRecord(Values(), &backup, store_), kResultOk);
  // Saving renames over the link, which replaces the link itself; the file it pointed to keeps its
  // three bytes.
  ASSERT_EQ(SaveBackupFile(&backup, store_, Executable()), kResultOk);
  EXPECT_FALSE(std::filesystem::is_symlink(folder_ / ".backup"));
  EXPECT_EQ(testing::ReadBytes(folder_ / "elsewhere"), (std::vector<std::uint8_t>{7, 7, 7}));
  CUpdateFileStore nextRun;
  BackupRecord loaded;
  EXPECT_EQ(LoadBackupRecord(&loaded, nextRun, Executable()), kResultOk);
}

// Saves cut off by a crash leave their temporaries; the next start removes exactly those.
TEST_F(BackupRecordTest, StaleTemporariesOfTheRecordAreRemovedAndNothingElse) {
  const std::vector<std::uint8_t> bytes = {1};
  for (const char* name : {"..backup.a1B2c3", "..backup.ZZZZZZ", "..backup.short", "..backup",
                           ".backup", "..other.a1B2c3", "...backup.a1B2c3", "..backup.a1B2c3d"}) {
    testing::WriteBytes(folder_ / name, bytes);
  }
  std::filesystem::create_directory(folder_ / "..backup.folder");
  std::filesystem::create_symlink(folder_ / ".backup", folder_ / "..backup.link01");
  EXPECT_EQ(RemoveStaleBackupTemporaries(Executable()), 2);
  for (const char* gone : {"..backup.a1B2c3", "..backup.ZZZZZZ"}) {
    EXPECT_FALSE(std::filesystem::exists(folder_ / gone)) << gone;
  }
  for (const char* kept :
       {"..backup.short", "..backup", ".backup", "..other.a1B2c3", "...backup.a1B2c3",
        "..backup.a1B2c3d", "..backup.folder", "..backup.link01"}) {
    EXPECT_TRUE(std::filesystem::exists(folder_ / kept)) << kept;
  }
  // Without a program path nothing is searched and nothing is removed.
  EXPECT_EQ(RemoveStaleBackupTemporaries([] { return std::nullopt; }), 0);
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
  // Kind 0 at stage 300 is consistent.
  EXPECT_TRUE(BackupRecordIsConsistent(0, 300));
}

TEST_F(BackupRecordTest, MissingSubImagesAreSkipped) {
  CMonitorStateRecord record = MakeRecord();
  // The block holds sub-images 2 and 3 only, so image 1 has no entry in the map.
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

// Torn, flipped, empty and foreign files all load as kErrChecksum. The load neither rewrites nor
// moves the file and leaves its neighbour alone.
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
      {"another kind", testing::ReadBytes(folder_ / "package"), kErrChecksum},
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

// Only this user's own record, in a folder nobody else may write, is ever loaded; what
// else stands at the path is told apart so that nothing of the user's is taken for it.
TEST_F(BackupRecordTest, WhatStandsAtThePathIsJudgedBeforeItIsLoaded) {
  const std::filesystem::path path = folder_ / ".backup";
  SaveObject(folder_, "record", MakeRecord());
  SaveObject(folder_, "package", testing::MakePackage({"000010000000000"}));
  const auto place = [&](const char* from) {
    // The old entry is removed first, because copy_file with default options refuses an existing
    // target.
    std::filesystem::remove_all(path);
    std::filesystem::copy_file(folder_ / from, path);
  };
  const struct {
    const char* name;
    std::function<void()> arrange;
    BackupFileKind kind;
  } cases[] = {
      {"nothing", [&] { std::filesystem::remove_all(path); }, BackupFileKind::kNone},
      {"our record", [&] { place("record"); }, BackupFileKind::kOurRecord},
      {"a notes file",
       [&] {
         std::filesystem::remove_all(path);
         testing::WriteBytes(path, {'n', 'o', 't', 'e', 's', '\n'});
       },
       BackupFileKind::kNotARecord},
      {"an empty file",
       [&] {
         std::filesystem::remove_all(path);
         testing::WriteBytes(path, {});
       },
       BackupFileKind::kNotARecord},
      {"an update file", [&] { place("package"); }, BackupFileKind::kNotARecord},
      {"a folder",
       [&] {
         std::filesystem::remove_all(path);
         std::filesystem::create_directory(path);
       },
       BackupFileKind::kNotAFile},
      {"a link to a record",
       [&] {
         std::filesystem::remove_all(path);
         std::filesystem::create_symlink(folder_ / "record", path);
       },
       BackupFileKind::kNotAFile},
      {"a pipe",
       [&] {
         std::filesystem::remove_all(path);
         // An ASSERT in the lambda returns from the lambda only; the case's checks still run.
         ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
       },
       BackupFileKind::kNotAFile},
      {"a record in a folder everyone may write",
       [&] {
         place("record");
         // Mode 01777 makes the folder writable by everyone. Each case ends by setting 0700 again,
         // so the mode does not carry past the case.
         std::filesystem::permissions(folder_.path(), std::filesystem::perms(01777));
       },
       BackupFileKind::kOpenFolder},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    EXPECT_EQ(CheckBackupFile(path.string()).kind, c.kind);
    CUpdateFileStore store;
    BackupRecord loaded;
    const ResultCode code = LoadBackupRecord(&loaded, store, Executable());
    // Only a file judged to be this user's own record loads. A link to a valid record is refused
    // as well.
    EXPECT_EQ(code == kResultOk, c.kind == BackupFileKind::kOurRecord) << code;
    std::filesystem::permissions(folder_.path(), std::filesystem::perms(0700));
  }
}

TEST_F(BackupRecordTest, ARecordOfAnotherUserIsNeverLoaded) {
  const testing::OtherUser other;
  // Changing a file's owner needs a second account, so the test is skipped where none is
  // available.
  if (!other.Available()) {
    GTEST_SKIP() << other.WhyNot();
  }
  WriteBackup(MakeRecord());
  const std::filesystem::path path = folder_ / ".backup";
  ASSERT_EQ(::chown(path.c_str(), other.uid(), other.gid()), 0);
  EXPECT_EQ(CheckBackupFile(path.string()).kind, BackupFileKind::kOtherOwner);
  BackupRecord loaded;
  EXPECT_EQ(LoadBackupRecord(&loaded, store_, Executable()), kErrCannotOpen);
  // The refused load leaves the record handle at its default.
  EXPECT_EQ(loaded.record, FileHandle{});
}

// A file that is not a record is moved aside under a dated name, never over another file.
TEST_F(BackupRecordTest, AFileSetAsideKeepsItsBytesUnderADatedName) {
  const std::filesystem::path path = folder_ / ".backup";
  std::vector<std::string> movedTo;
  for (std::uint8_t n = 1; n <= 3; ++n) {
    testing::WriteBytes(path, {n});
    std::string target;
    int error = 0;
    ASSERT_TRUE(SetAsideBackupFile(path.string(), &target, &error)) << std::strerror(error);
    EXPECT_FALSE(std::filesystem::exists(path));
    // The name is .backup.unreadable- followed by eight digits, a dash and six digits, with an
    // optional "-number" when that name is taken, so the three moves keep three separate files.
    EXPECT_TRUE(std::regex_match(std::filesystem::path(target).filename().string(),
                                 std::regex(R"(\.backup\.unreadable-\d{8}-\d{6}(-\d+)?)")))
        << target;
    movedTo.push_back(target);
  }
  for (std::uint8_t n = 1; n <= 3; ++n) {
    EXPECT_EQ(testing::ReadBytes(movedTo[n - 1]), (std::vector<std::uint8_t>{n}));
  }
  std::string target;
  int error = 0;
  // With no file left to move, the call fails with ENOENT.
  EXPECT_FALSE(SetAsideBackupFile(path.string(), &target, &error)) << "nothing to move";
  EXPECT_EQ(error, ENOENT);
}

TEST_F(BackupRecordTest, AnInterruptedSaveLeavesThePreviousRecord) {
  BackupRecord backup;
  const std::vector<std::uint8_t> saved = SaveThenAdvance(&backup);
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

// A disk that fails at any step of a save: the save says which step and why, the
// previous record stays whole and loadable, and no temporary is left behind.
TEST_F(BackupRecordTest, AFailingDiskLeavesThePreviousRecordLoadable) {
  using testing::DiskFault;
  const struct {
    DiskFault fault;
    int error;
    const char* reason;
  } cases[] = {
      {DiskFault::kTemporary, EACCES, "creating a temporary file: Permission denied"},
      {DiskFault::kTemporary, EMFILE, "creating a temporary file: Too many open files"},
      {DiskFault::kShortWrite, ENOSPC, "writing: No space left on device"},
      {DiskFault::kWrite, ENOSPC, "writing: No space left on device"},
      {DiskFault::kWrite, EIO, "writing: Input/output error"},
      {DiskFault::kSync, EIO, "flushing to disk: Input/output error"},
      {DiskFault::kRename, EIO, "renaming into place: Input/output error"},
  };
  BackupRecord backup;
  const std::vector<std::uint8_t> saved = SaveThenAdvance(&backup);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    testing::FailingFileCalls calls(c.fault, c.error);
    {
      // The seam lives only in this block, so the checks that follow use the real file calls
      // again.
      const ScopedFileCalls seam(calls);
      EXPECT_EQ(SaveBackupFile(backup.record, store_, Executable()), kErrBackupNotWritten);
    }
    EXPECT_TRUE(calls.fired());
    EXPECT_EQ(LastBackupWriteFailure().reason, c.reason);
    EXPECT_EQ(LastBackupWriteFailure().path, backup.path);
    EXPECT_EQ(testing::ReadBytes(backup.path), saved);
    CUpdateFileStore nextRun;
    BackupRecord loaded;
    ASSERT_EQ(LoadBackupRecord(&loaded, nextRun, Executable()), kResultOk);
    EXPECT_EQ(loaded.stage, 100);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
      names.push_back(entry.path().filename().string());
    }
    // The folder holds only the record, so no temporary from the failed save remains.
    EXPECT_EQ(names, std::vector<std::string>{".backup"});
  }
  // The disk recovered: the next save goes through.
  ASSERT_EQ(SaveBackupFile(backup.record, store_, Executable()), kResultOk);
  CUpdateFileStore later;
  BackupRecord loaded;
  ASSERT_EQ(LoadBackupRecord(&loaded, later, Executable()), kResultOk);
  EXPECT_EQ(loaded.stage, 200);
}

}  // namespace
}  // namespace lf
