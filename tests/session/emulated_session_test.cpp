// The demo session: the emulated monitor installed in place of the real bus, its state
// carried across sessions by the state file, the backup record kept in the user's state
// folder, one folder per state file (or in a private folder that goes with the session),
// and a file that is not a monitor's state refused without touching it.
#include "session/emulated_session.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "discovery/device_class.h"
#include "discovery/device_list.h"
#include "discovery/monitor_entry.h"
#include "platform/hid/hid_bus.h"
#include "protocol/loader_channel.h"
#include "protocol/setting_commands.h"
#include "sim/monitor_state.h"
#include "updatefile/backup_path.h"
#include "updatefile/backup_record.h"
#include "updatefile/update_store.h"
#include "updatefile/whole_file.h"

namespace lf {
namespace {

namespace fs = std::filesystem;

class EmulatedSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "lf-session-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    stateFile_ = folder_ / "demo.state";
    setenv("XDG_STATE_HOME", (folder_ / "state").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("XDG_STATE_HOME");
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  // The demo monitor as the host finds it on the installed bus.
  static CHidWin* DemoMonitor() {
    const sim::MonitorConfig demo = EmulatedSession::DemoMonitorConfig();
    return FindConnectedMonitor(demo.model, demo.serial);
  }

  sim::MonitorState StateOnDisk() {
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(ReadWholeFile(stateFile_, 1u << 24, &bytes), kResultOk);
    sim::MonitorState state;
    std::string error;
    EXPECT_TRUE(sim::DecodeMonitorState(bytes, &state, &error)) << error;
    return state;
  }

  fs::path folder_;
  fs::path stateFile_;
};

TEST_F(EmulatedSessionTest, WithoutStateFileTheRecordLivesInAPrivateFolderThatGoesWithIt) {
  fs::path backupFolder;
  {
    EmulatedSession session;
    ASSERT_TRUE(session.Error().empty()) << session.Error();
    EXPECT_EQ(&hid::GetHidBus(), &session.bus());
    ASSERT_NE(DemoMonitor(), nullptr);
    backupFolder = session.BackupFolder();
    struct stat info {};
    ASSERT_EQ(stat(backupFolder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(fs::path(BackupPath([] { return std::optional<std::string>("/usr/bin/x"); })),
              backupFolder / ".backup");
    EXPECT_EQ(session.clock().speed(), EmulatedSession::kDemoSpeed);
  }
  EXPECT_FALSE(fs::exists(backupFolder));
  const std::string besideProgram = (folder_ / "lumaflash").string();
  EXPECT_EQ(fs::path(BackupPath([&] { return std::optional<std::string>(besideProgram); })),
            folder_ / ".backup")
      << "the normal rule is back";
}

TEST_F(EmulatedSessionTest, TheMonitorKeepsItsSettingsAndItsLoaderAcrossSessions) {
  {
    EmulatedSession session(stateFile_);
    ASSERT_TRUE(session.Error().empty()) << session.Error();
    EXPECT_EQ(session.BackupFolder(), EmulatedSession::RecordFolder(stateFile_));
    EXPECT_TRUE(fs::exists(stateFile_)) << "written at the start";
    CHidWin* monitor = DemoMonitor();
    ASSERT_NE(monitor, nullptr);
    ASSERT_EQ(WriteSetting54(monitor, 0), kResultOk);
    ASSERT_EQ(RequestUpdateMode(monitor, nullptr, nullptr), kResultOk);
    // The switch has begun: the file already says the monitor runs its loader.
    EXPECT_EQ(StateOnDisk().mode, sim::MonitorMode::kUpdate);
    EXPECT_EQ(StateOnDisk().settings.s54, 0u);
  }
  EmulatedSession again(stateFile_);
  ASSERT_TRUE(again.Error().empty()) << again.Error();
  EXPECT_EQ(again.monitor().Mode(), sim::MonitorMode::kUpdate);
  EXPECT_EQ(again.monitor().Setting54(), 0u);
  EXPECT_EQ(CountUpdateModeDevices(), 1u);
}

// The record of a state file is kept in the user's own state folder, never beside the
// state file, in a folder of its own per state file: the same file named another way finds
// the same record, another file of the same name elsewhere another one.
TEST_F(EmulatedSessionTest, EachStateFileHasItsOwnRecordInTheUsersStateFolder) {
  const fs::path record = EmulatedSession::RecordFolder(stateFile_);
  EXPECT_EQ(record.parent_path(), folder_ / "state" / "lumaflash" / "emulated");
  EXPECT_TRUE(record.filename().string().starts_with("demo.state-")) << record;
  EXPECT_EQ(EmulatedSession::RecordFolder(folder_ / "x" / ".." / "demo.state"), record);
  EXPECT_NE(EmulatedSession::RecordFolder(folder_ / "other" / "demo.state"), record);
  {
    EmulatedSession session(stateFile_);
    ASSERT_TRUE(session.Error().empty()) << session.Error();
    EXPECT_EQ(fs::path(BackupPath([] { return std::optional<std::string>("/usr/bin/x"); })),
              record / ".backup");
  }
  unsetenv("XDG_STATE_HOME");
  const char* home = getenv("HOME");
  const std::string savedHome = home != nullptr ? home : "";
  setenv("HOME", (folder_ / "home").c_str(), 1);
  EXPECT_EQ(EmulatedSession::RecordFolder(stateFile_).parent_path(),
            folder_ / "home" / ".local" / "state" / "lumaflash" / "emulated");
  setenv("HOME", savedHome.c_str(), 1);
}

TEST_F(EmulatedSessionTest, AWriteWithoutAReadIsKeptWithinASecond) {
  EmulatedSession session(stateFile_);
  ASSERT_TRUE(session.Error().empty()) << session.Error();
  ASSERT_EQ(WriteSetting54(DemoMonitor(), 0), kResultOk);
  for (int i = 0; i < 40 && StateOnDisk().settings.s54 != 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(StateOnDisk().settings.s54, 0u);
}

TEST_F(EmulatedSessionTest, TheStateIsWrittenBeforeTheBackupRecord) {
  // Killed right after a save of its record, the host must find the monitor at least as far
  // on as the record says, as a real monitor's flash would be.
  EmulatedSession session(stateFile_);
  ASSERT_TRUE(session.Error().empty()) << session.Error();
  const sim::MonitorConfig demo = EmulatedSession::DemoMonitorConfig();
  BackupMonitorValues values;
  values.model = demo.model;
  values.serial = demo.serial;
  values.previousVersion = "000010000200003";
  BackupRecord backup;
  ASSERT_EQ(CreateBackupRecord(values, &backup), kResultOk);
  ASSERT_EQ(WriteSetting54(DemoMonitor(), 0), kResultOk);
  ASSERT_EQ(SaveBackupFile(&backup), kResultOk);
  EXPECT_EQ(StateOnDisk().settings.s54, 0u);
  ReleaseUpdateFiles();
}

TEST_F(EmulatedSessionTest, AStateFileThatCannotBeWrittenIsRefused) {
  hid::HidBus* before = &hid::GetHidBus();
  const fs::path unwritable = folder_ / "missing-folder" / "demo.state";
  {
    EmulatedSession session(unwritable);
    EXPECT_NE(session.Error().find(unwritable.string()), std::string::npos) << session.Error();
    EXPECT_EQ(&hid::GetHidBus(), before) << "nothing is installed";
  }
  EXPECT_FALSE(fs::exists(unwritable));
}

TEST_F(EmulatedSessionTest, AFileThatIsNotAMonitorStateIsRefusedAndLeftAlone) {
  std::ofstream(stateFile_) << "my notes";
  hid::HidBus* before = &hid::GetHidBus();
  {
    EmulatedSession session(stateFile_);
    EXPECT_NE(session.Error().find(stateFile_.string()), std::string::npos) << session.Error();
    EXPECT_NE(session.Error().find("not an emulated monitor's state"), std::string::npos);
    EXPECT_EQ(&hid::GetHidBus(), before) << "nothing is installed";
  }
  std::vector<std::uint8_t> bytes;
  ASSERT_EQ(ReadWholeFile(stateFile_, 100, &bytes), kResultOk);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "my notes");
}

}  // namespace
}  // namespace lf
