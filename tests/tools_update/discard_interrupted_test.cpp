// Giving up an interrupted update writes back only what its record saved: a record made by
// the capture alone (stage 100) has not saved settings 53, 45 and 22 yet, and the monitor
// keeps them as the user had them.
#include "tools/lumaflash-update/discard_interrupted.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "discovery/monitor_entry.h"
#include "protocol/setting_commands.h"
#include "tests/tools_update/virtual_monitor_setup.h"
#include "updatefile/backup_record.h"
#include "updatefile/update_store.h"

namespace {

namespace fs = std::filesystem;

class DiscardInterruptedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "lf-discard-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }

  void TearDown() override {
    lf::ReleaseUpdateFiles();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  lf::ExecutablePathSource Program() const {
    const std::string program = (folder_ / "lumaflash-update").string();
    return [program]() -> std::optional<std::string> { return program; };
  }

  fs::path folder_;
};

// The capture saved settings 54 and B8 as the monitor had them and turned 54 off; then the
// run was cut off before the update saved anything else.
TEST_F(DiscardInterruptedTest, ARecordOfTheCaptureAloneLeavesTheOtherSettingsAsTheyAre) {
  lf::sim::MonitorConfig config = lf::EmulatedSession::DemoMonitorConfig();
  config.setting53 = 1;
  config.setting45 = 1;
  lf::update_tool::VirtualMonitorSetup setup(config);
  lf::CHidWin* device = lf::FindConnectedMonitor(config.model, config.serial);
  ASSERT_NE(device, nullptr);
  lf::BackupMonitorValues values;
  values.model = config.model;
  values.serial = config.serial;
  values.previousVersion = "100021000110003";
  values.settingB8 = 1;
  values.setting54 = 1;
  lf::BackupRecord backup;
  ASSERT_EQ(lf::CreateBackupRecord(values, &backup), lf::kResultOk);
  ASSERT_EQ(lf::WriteSetting54(device, 0), lf::kResultOk);
  ASSERT_EQ(lf::SaveBackupFile(&backup, lf::UpdateFileStore(), Program()), lf::kResultOk);
  lf::ReleaseUpdateFiles();

  EXPECT_EQ(lf::update_tool::DiscardInterrupted(true, stdin, Program()), 0);
  EXPECT_EQ(setup.monitor().Setting54(), 1u);
  EXPECT_EQ(setup.monitor().Setting53(), 1u);
  EXPECT_EQ(setup.monitor().Setting45(), 1u);
  EXPECT_EQ(setup.monitor().Settings().b8, 1u);
  EXPECT_FALSE(lf::BackupFileExists(Program()));
}

}  // namespace
