// The five settings on every kind of monitor: own usages, the inverted bits of the settings
// word, setting 45 through 0xA4 or nowhere, and the settings array behind the handshake.
#include "protocol/setting_commands.h"

#include "protocol/monitor_usages.h"
#include "tests/protocol/command_fixture.h"

namespace lf::testing {
namespace {

using SettingTest = CommandTest;

// Here setting 54 and setting 53 have no usages of their own, so both go through the settings
// word, which starts as the given value.
sim::MonitorConfig WordOnly(std::uint32_t word) {
  sim::MonitorConfig config;
  config.setting54OwnUsage = false;
  config.setting53OwnUsage = false;
  config.settingsWord = word;
  return config;
}

TEST_F(SettingTest, WritesOfTheSettingsWordKeepOnlyItsLow16Bits) {
  using Write = ResultCode (*)(CHidDevice*, std::int32_t);
  struct Case {
    const char* what;
    Write write;
    std::int32_t v;
    std::uint32_t word;
    std::uint32_t written;
  };
  // Each write reads the word, sets the bit for 0 or clears it for 1, and writes back only the low
  // 16 bits. For example, 0x00012345 with 54 set to 0 becomes 0x12365, and keeping 16 bits gives
  // 0x2365.
  const Case cases[] = {
      {"54 to 1 clears 0x20", WriteSetting54, 1, 0x0025, 0x0005},
      {"54 to 0 sets 0x20", WriteSetting54, 0, 0x00012345, 0x2365},
      {"54 to 0, bit already set", WriteSetting54, 0, 0x0020, 0x0020},
      {"53 to 1 clears 0x10", WriteSetting53, 1, 0x0035, 0x0025},
      {"53 to 0 sets 0x10", WriteSetting53, 0, 0xFFFF0001, 0x0011},
  };
  for (const Case& c : cases) {
    CHidWin* device = Connect(WordOnly(c.word));
    EXPECT_EQ(c.write(device, c.v), kResultOk) << c.what;
    // A word-based write is always a Get followed by a Set of the settings word, in this order.
    EXPECT_EQ(Exchanges(), (std::vector{Get(usage::kPageIdentity, usage::kSettingsWord),
                                        Set(usage::kPageIdentity, usage::kSettingsWord)}))
        << c.what;
    EXPECT_EQ(Writes().back(), ValueBytes(c.written)) << c.what;
  }
}

TEST_F(SettingTest, ReadsOfTheSettingsWordAreInverted) {
  struct Case {
    std::uint32_t word;
    std::int32_t s54;
    std::int32_t s53;
  };
  // Reads are inverted: a set bit reads as 0. For example, 0x0020 gives 54 as 0 and 53 as 1, and
  // 0xFFFF gives both as 0.
  for (const Case& c :
       {Case{0x0000, 1, 1}, Case{0x0020, 0, 1}, Case{0x0010, 1, 0}, Case{0xFFFF, 0, 0}}) {
    CHidWin* device = Connect(WordOnly(c.word));
    // Both outputs start at 7, so a result of 0 or 1 proves that the read wrote them.
    std::int32_t s54 = 7;
    std::int32_t s53 = 7;
    EXPECT_EQ(ReadSetting54(device, &s54), kResultOk);
    EXPECT_EQ(ReadSetting53(device, &s53), kResultOk);
    EXPECT_EQ(s54, c.s54) << std::hex << c.word;
    EXPECT_EQ(s53, c.s53) << std::hex << c.word;
  }
}

TEST_F(SettingTest, OwnUsagesAreWrittenDirectly) {
  CHidWin* device = Connect();
  EXPECT_EQ(WriteSetting54(device, 0), kResultOk);
  EXPECT_EQ(WriteSetting53(device, 0), kResultOk);
  EXPECT_EQ(WriteSetting45(device, 1), kResultOk);
  // With their own usages, each setting is a single Set on the status page, with no read first.
  EXPECT_EQ(Exchanges(), (std::vector{Set(usage::kPageStatus, usage::kSetting54),
                                      Set(usage::kPageStatus, usage::kSetting53),
                                      Set(usage::kPageStatus, usage::kSetting45)}));
  EXPECT_EQ(monitor_->Settings().s54, 0u);
  EXPECT_EQ(monitor_->Settings().s53, 0u);
  EXPECT_EQ(monitor_->Settings().s45, 1u);

  Mark();
  // Setting 53 accepts only 0 or 1; the value 2 is refused before any exchange.
  EXPECT_EQ(WriteSetting53(device, 2), kErrInvalid);
  EXPECT_TRUE(Exchanges().empty());
}

TEST_F(SettingTest, Setting45ThroughA4OrNowhere) {
  struct Case {
    sim::Setting45Control control;
    std::int32_t v;
    std::vector<Exchange> exchanges;
    std::uint32_t written;
  };
  const Exchange a4 = Set(usage::kPageStatus, usage::kSettingA4);
  // Through 0xA4, the value 1 is written as 1200 and 0 as 0. Without any control, the write
  // succeeds but sends nothing.
  const Case cases[] = {
      {sim::Setting45Control::kThroughA4, 1, {a4}, 1200},
      {sim::Setting45Control::kThroughA4, 0, {a4}, 0},
      {sim::Setting45Control::kNone, 1, {}, 0},
  };
  for (const Case& c : cases) {
    sim::MonitorConfig config;
    config.setting45Control = c.control;
    CHidWin* device = Connect(config);
    EXPECT_EQ(WriteSetting45(device, c.v), kResultOk);
    EXPECT_EQ(Exchanges(), c.exchanges);
    if (!c.exchanges.empty()) {
      EXPECT_EQ(Writes().back(), ValueBytes(c.written));
    }
    std::int32_t value = 5;
    EXPECT_EQ(ReadSetting45(device, &value), kResultOk);
    // The value 5 is replaced by 0, because setting 45 reads as 0 on either monitor.
    EXPECT_EQ(value, 0) << "a monitor without the value reads as 0";
  }
}

TEST_F(SettingTest, ReadsKeepTheCallersValueUnlessTheMonitorSays0Or1) {
  sim::MonitorConfig config;
  config.settingB8 = 2;
  config.setting54 = 0;
  config.setting53 = 1;
  config.setting45 = 0xFFFFFFFF;
  CHidWin* device = Connect(config);
  std::int32_t b8 = 9;
  std::int32_t s54 = 9;
  std::int32_t s53 = 9;
  std::int32_t s45 = 9;
  EXPECT_EQ(ReadSettingB8(device, &b8), kResultOk);
  EXPECT_EQ(ReadSetting54(device, &s54), kResultOk);
  EXPECT_EQ(ReadSetting53(device, &s53), kResultOk);
  EXPECT_EQ(ReadSetting45(device, &s45), kResultOk);
  // Each output starts at 9 and is overwritten only by a monitor value of 0 or 1. The 2 of B8 and
  // the 0xFFFFFFFF of setting 45 leave it at 9.
  EXPECT_EQ(b8, 9);
  EXPECT_EQ(s54, 0);
  EXPECT_EQ(s53, 1);
  EXPECT_EQ(s45, 9);
}

TEST_F(SettingTest, SettingB8WaitsLongerAfterSwitchingOn) {
  CHidWin* device = Connect();
  struct Case {
    std::int32_t v;
    std::int64_t waitMs;
  };
  // Writing 1 waits 4000 ms and any other value waits 1000 ms. The device is shared across cases,
  // so the time is measured afresh for each one.
  for (const Case& c : {Case{1, 4000}, Case{0, 1000}, Case{2, 1000}}) {
    const std::int64_t before = Now();
    EXPECT_EQ(WriteSettingB8(device, c.v), kResultOk);
    EXPECT_EQ(Now() - before, c.waitMs) << c.v;
  }
  FailExchangeFromNow(1);
  const std::int64_t before = Now();
  EXPECT_EQ(WriteSettingB8(device, 1), kErrNoResponse);
  EXPECT_EQ(Now(), before) << "no wait after a failed write";
}

TEST_F(SettingTest, Setting22ReplacesByte0AndKeepsTheRestOfTheArray) {
  sim::MonitorConfig config;
  config.setting22 = 3;
  CHidWin* device = Connect(config);
  const std::array<std::uint8_t, 64> before = monitor_->Settings().array22;
  std::int32_t value = 0;
  ASSERT_EQ(ReadSetting22(device, &value), kResultOk);
  // The read returns the whole of byte 0, not only its low bit.
  EXPECT_EQ(value, 3) << "the whole byte, so that a restore gives it back";

  Mark();
  // 0x100 keeps only its low byte, 0, in byte 0. The write reads the 64-byte array on the
  // handshake page and sends it all back, so the other 63 bytes are kept.
  ASSERT_EQ(WriteSetting22(device, 0x100), kResultOk);
  EXPECT_EQ(Exchanges(), (std::vector{Get(usage::kPageHandshake, usage::kSettingsArray),
                                      Set(usage::kPageHandshake, usage::kSettingsArray)}));
  std::array<std::uint8_t, 64> expected = before;
  expected[0] = 0;
  EXPECT_EQ(monitor_->Settings().array22, expected);
  ASSERT_EQ(Writes().size(), 1u);
  EXPECT_EQ(Writes()[0].size(), 64u);
}

TEST_F(SettingTest, Setting22NeedsTheHandshake) {
  sim::MonitorConfig config;
  config.handshake = false;
  CHidWin* device = Connect(config);
  std::int32_t value = 0;
  // Setting 22 lives behind the handshake, so without it both the read and the write fail as a
  // missing usage before any exchange.
  EXPECT_EQ(ReadSetting22(device, &value), kErrMissingUsage);
  EXPECT_EQ(WriteSetting22(device, 1), kErrMissingUsage);
  EXPECT_TRUE(Exchanges().empty());
}

TEST_F(SettingTest, FailedExchangesMissingDeviceAndOutputs) {
  using Read = ResultCode (*)(CHidDevice*, std::int32_t*);
  using Write = ResultCode (*)(CHidDevice*, std::int32_t);
  const Read reads[] = {ReadSettingB8, ReadSetting54, ReadSetting53, ReadSetting45, ReadSetting22};
  const Write writes[] = {WriteSettingB8, WriteSetting54, WriteSetting53, WriteSetting45,
                          WriteSetting22};
  // Each read and write is checked both on a monitor with its own usages and on a word-only
  // monitor, since the two paths make different exchanges.
  for (const sim::MonitorConfig& config : {sim::MonitorConfig{}, WordOnly(0)}) {
    CHidWin* device = Connect(config);
    for (std::size_t i = 0; i < std::size(reads); ++i) {
      std::int32_t value = 0;
      EXPECT_EQ(reads[i](nullptr, &value), kErrNoResponse) << i;
      EXPECT_EQ(reads[i](device, nullptr), kErrInvalid) << i;
      EXPECT_EQ(writes[i](nullptr, 0), kErrNoResponse) << i;
      // The failure is armed before each call, so it hits that call's first exchange.
      FailExchangeFromNow(1);
      EXPECT_EQ(reads[i](device, &value), kErrNoResponse) << i;
      FailExchangeFromNow(1);
      EXPECT_EQ(writes[i](device, 0), kErrNoResponse) << i;
    }
  }
}

}  // namespace
}  // namespace lf::testing
