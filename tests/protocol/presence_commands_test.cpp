// Which optional controls each kind of monitor declares, and 32-bit controls that only the
// raw 5-byte form reaches.
#include "protocol/presence_commands.h"

#include "protocol/monitor_usages.h"
#include "protocol/setting_commands.h"
#include "tests/protocol/command_fixture.h"

namespace lf::testing {
namespace {

using PresenceTest = CommandTest;

TEST_F(PresenceTest, EachVariantShowsItsControls) {
  struct Case {
    const char* what;
    sim::MonitorConfig config;
    bool block, handshake, s54, s45, a4, s53;
  };
  sim::MonitorConfig plain;
  plain.blockChannel = false;
  plain.handshake = false;
  plain.setting54OwnUsage = false;
  plain.setting53OwnUsage = false;
  plain.setting45Control = sim::Setting45Control::kNone;
  sim::MonitorConfig throughA4;
  throughA4.setting45Control = sim::Setting45Control::kThroughA4;
  sim::MonitorConfig noReportIds;
  noReportIds.reportIds = false;
  // Presence is read from the report descriptor alone. Without report IDs, the block channel and
  // the handshake read as absent. Routing setting 45 through 0xA4 shows A4 instead of 45.
  const Case cases[] = {
      {"full", {}, true, true, true, true, false, true},
      {"plain", plain, false, false, false, false, false, false},
      {"45 through A4", throughA4, true, true, true, false, true, true},
      {"no report IDs", noReportIds, false, false, true, true, false, true},
  };
  for (const Case& c : cases) {
    CHidWin* device = Connect(c.config);
    EXPECT_EQ(HasBlockChannel(device), c.block) << c.what;
    EXPECT_EQ(HasHandshake(device), c.handshake) << c.what;
    EXPECT_EQ(HasSetting54(device), c.s54) << c.what;
    EXPECT_EQ(HasSetting45(device), c.s45) << c.what;
    EXPECT_EQ(HasSettingA4(device), c.a4) << c.what;
    EXPECT_EQ(HasSetting53(device), c.s53) << c.what;
    // updateMode starts as true, so reading false proves that IsUpdateMode wrote it.
    bool updateMode = true;
    EXPECT_EQ(IsUpdateMode(device, &updateMode), kResultOk) << c.what;
    EXPECT_FALSE(updateMode) << c.what;
    EXPECT_TRUE(Exchanges().empty()) << "presence is read from the descriptor";
  }
}

TEST_F(PresenceTest, NoDeviceHasNothing) {
  EXPECT_FALSE(HasBlockChannel(nullptr));
  EXPECT_FALSE(HasHandshake(nullptr));
  EXPECT_FALSE(HasSetting54(nullptr));
  EXPECT_FALSE(HasSetting45(nullptr));
  EXPECT_FALSE(HasSettingA4(nullptr));
  EXPECT_FALSE(HasSetting53(nullptr));
  bool updateMode = true;
  EXPECT_EQ(IsUpdateMode(nullptr, &updateMode), kErrNoResponse);
  // A real device with a null output pointer gives invalid, while a null device gives no response.
  EXPECT_EQ(IsUpdateMode(Connect(), nullptr), kErrInvalid);
  // The abstract device answers every query with "not supported", which is no answer.
  CHidDevice bare;
  EXPECT_EQ(IsUpdateMode(&bare, &updateMode), kErrNoResponse);
  EXPECT_FALSE(HasBlockChannel(&bare));
}

TEST_F(PresenceTest, ButtonDeclaredControlsTravelAsRawValues) {
  sim::MonitorConfig config;
  // Both controls are declared as buttons. They still count as present and are read and written as
  // raw values.
  config.buttonUsages = {{usage::kPageIdentity, usage::kSettingB8},
                         {usage::kPageStatus, usage::kSetting54}};
  config.settingB8 = 0;
  CHidWin* device = Connect(config);
  EXPECT_TRUE(HasSetting54(device));
  // The value 5 is overwritten by the monitor's 0, which shows that the read stored its result.
  std::int32_t b8 = 5;
  ASSERT_EQ(ReadSettingB8(device, &b8), kResultOk);
  EXPECT_EQ(b8, 0);
  ASSERT_EQ(WriteSetting54(device, 0), kResultOk);
  ASSERT_EQ(WriteSettingB8(device, 1), kResultOk);
  // The monitor's stored settings confirm that both raw writes arrived.
  EXPECT_EQ(monitor_->Settings().b8, 1u);
  EXPECT_EQ(monitor_->Settings().s54, 0u);
}

}  // namespace
}  // namespace lf::testing
