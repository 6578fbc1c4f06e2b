// Each fault a test can arm on an emulated monitor, and the journal that records what the
// monitor saw.
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "sim/test_firmware.h"
#include "tests/sim/raw_port.h"

namespace lf::sim {
namespace {

using hid::TransferResult;
using namespace usage;

// Each case arms one exchange-numbered fault at exchange 3 and then makes four exchanges: a status
// get, a B8 set, the struck get and one more. A plain failure strikes only exchange 3 and leaves
// the monitor present, so the fourth exchange is answered. A disconnect or a power loss answers
// exchange 3 as not connected, answers everything after it the same way, and leaves the monitor
// gone.
TEST(MonitorFaultTest, ExchangeFaultsStrikeTheNumberedExchange) {
  struct Case {
    const char* name;
    FaultPlan faults;
    TransferResult third;   // what exchange 3 answers
    TransferResult fourth;  // and the exchange after it
    bool presentAfter;
  };
  const Case cases[] = {
      {"fail", {.failExchange = 3}, TransferResult::kFailed, TransferResult::kOk, true},
      {"disconnect",
       {.disconnectAtExchange = 3},
       TransferResult::kNotConnected,
       TransferResult::kNotConnected,
       false},
      {"power loss",
       {.powerLossAtExchange = 3},
       TransferResult::kNotConnected,
       TransferResult::kNotConnected,
       false},
  };
  // Each case gets a fresh monitor, so its exchange count starts over and the third exchange below
  // is the one the fault names.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto monitor = EmulatedMonitor::Create({});
    monitor->SetFaults(c.faults);
    RawPort port(monitor, MonitorMode::kNormal);
    std::uint32_t value = 0;
    EXPECT_EQ(port.GetValue(kPageStatus, kStatus, &value), TransferResult::kOk);
    EXPECT_EQ(port.SetValue(kPageIdentity, kSettingB8, 0), TransferResult::kOk);
    EXPECT_EQ(port.GetValue(kPageStatus, kStatus, &value), c.third);
    EXPECT_EQ(port.GetValue(kPageStatus, kStatus, &value), c.fourth);
    EXPECT_EQ(monitor->IsPresent(), c.presentAfter);

    // The journal records the struck exchange as well: entry 2 carries exchange number 3, so
    // exchanges count from 1, and it holds the same result the port saw. Entry 1 shows a set of
    // value 0 logged as four data bytes.
    std::vector<JournalEntry> journal = monitor->Journal();
    // The size is asserted before indexing so that a short journal stops the case instead of
    // reading entries that are not there.
    ASSERT_GE(journal.size(), 3u);
    EXPECT_EQ(journal[1].usage, kSettingB8);
    EXPECT_EQ(journal[1].direction, Direction::kSet);
    EXPECT_EQ(journal[1].data, (std::vector<std::uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(journal[2].exchange, 3u);
    EXPECT_EQ(journal[2].result, c.third);
  }
}

// The fault names B8 on the identity page and a count of 2, and only sets of B8 count toward it:
// the get of B8 and the status get in between leave the monitor present. The second set is still
// answered and applied (b8 reads 1 afterwards), and the cable goes only after that answer, so the
// next exchange finds no monitor.
TEST(MonitorFaultTest, TheCableGoesRightAfterTheNamedExchangeOfAControl) {
  auto monitor = EmulatedMonitor::Create({});
  monitor->SetFaults({.disconnectAfter = {kPageIdentity, kSettingB8, true, 2}});
  RawPort port(monitor, MonitorMode::kNormal);
  std::uint32_t value = 0;
  EXPECT_EQ(port.SetValue(kPageIdentity, kSettingB8, 0), TransferResult::kOk);
  EXPECT_EQ(port.GetValue(kPageIdentity, kSettingB8, &value), TransferResult::kOk);  // a get
  EXPECT_EQ(port.GetValue(kPageStatus, kStatus, &value), TransferResult::kOk);
  EXPECT_TRUE(monitor->IsPresent());
  EXPECT_EQ(port.SetValue(kPageIdentity, kSettingB8, 1), TransferResult::kOk);  // answered
  EXPECT_FALSE(monitor->IsPresent());
  EXPECT_EQ(port.GetValue(kPageStatus, kStatus, &value), TransferResult::kNotConnected);
  EXPECT_EQ(monitor->Settings().b8, 1u);
}

// The fault is armed after four exchanges (handshake, B8, header, first window), so exchange 5 is
// the second window write, and it is struck. The first window already carried the test firmware's
// header, which is why the flash and its version survive.
TEST(MonitorFaultTest, PowerLossKeepsFlashAndSettingsButNotTheSession) {
  auto monitor = EmulatedMonitor::Create({});
  std::vector<std::uint8_t> image = BuildTestFirmware({30001, 30002, 30003}, 128);
  {
    RawPort port(monitor, MonitorMode::kNormal);
    ASSERT_EQ(port.SetValue(kPageHandshake, kHandshake, 2), TransferResult::kOk);
    ASSERT_EQ(port.SetValue(kPageIdentity, kSettingB8, 0), TransferResult::kOk);
    ASSERT_EQ(port.SetBlockHeader("AIC653", 0), TransferResult::kOk);
    ASSERT_EQ(port.SetArray(kPageTransfer, kBlockWindow, image), TransferResult::kOk);
    monitor->SetFaults({.powerLossAtExchange = 5});
    ASSERT_EQ(port.SetArray(kPageTransfer, kBlockWindow, image), TransferResult::kNotConnected);
  }
  // PowerOn is used here because the fault has already cut the power.
  monitor->PowerOn();
  ASSERT_TRUE(monitor->IsPresent());
  RawPort port(monitor, MonitorMode::kNormal);
  // The handshake reads 1 again, as it does at every power-up, even though 2 was written before
  // the loss.
  EXPECT_EQ(port.Value(kPageHandshake, kHandshake), 1u);  // session state starts over
  EXPECT_EQ(port.Value(kPageIdentity, kSettingB8), 0u);   // settings are stored
  EXPECT_EQ(monitor->RunningVersion(), (VersionWords{30001, 30002, 30003}));  // flash kept
  // The block selection was lost: a window without a new header is refused.
  EXPECT_EQ(port.SetArray(kPageTransfer, kBlockWindow, image), TransferResult::kFailed);
}

// With all three faults armed, a block window read back differs from what was written, and both
// loader sums come out one above the correct negative byte sum. The loader steps follow the order
// the loader demands: prepare with 2, begin a region, set the address, then send a chunk.
TEST(MonitorFaultTest, CorruptReadBackAndWrongSums) {
  ScopedVirtualClock clock;
  MonitorConfig config;
  auto monitor = EmulatedMonitor::Create(config);
  monitor->SetFaults({.corruptBlockReadBack = true, .wrongRegionSum = true, .wrongImageSum = true});
  std::vector<std::uint8_t> window(128, 0x11);
  {
    RawPort port(monitor, MonitorMode::kNormal);
    ASSERT_EQ(port.SetBlockHeader("AIC653", 0), TransferResult::kOk);
    ASSERT_EQ(port.SetArray(kPageTransfer, kBlockWindow, window), TransferResult::kOk);
    // Sending the header again selects block 0 anew, so the read starts at its first window.
    ASSERT_EQ(port.SetBlockHeader("AIC653", 0), TransferResult::kOk);
    std::vector<std::uint8_t> back;
    ASSERT_EQ(port.GetArray(kPageTransfer, kBlockWindow, 128, &back), TransferResult::kOk);
    EXPECT_NE(back, window);
    ASSERT_EQ(port.SetValue(kPageTransfer, kUpdateRequest, 0), TransferResult::kOk);
  }
  // The clock is virtual, so this sleep moves it exactly to the moment the loader interface
  // appears.
  SleepMs(config.updateModeArriveMs);
  RawPort port(monitor, MonitorMode::kUpdate);
  ASSERT_EQ(port.SetValue(kPageTransfer, kLoaderPrepare, 2), TransferResult::kOk);
  ASSERT_EQ(port.SetValue(kPageTransfer, kLoaderBeginRegion, 0), TransferResult::kOk);
  ASSERT_EQ(port.SetArray(kPageTransfer, kLoaderAddress, std::vector<std::uint8_t>(4, 0)),
            TransferResult::kOk);
  std::vector<std::uint8_t> chunk(512, 0x01);
  ASSERT_EQ(port.SetArray(kPageTransfer, kLoaderChunk, chunk), TransferResult::kOk);
  // There is a single region with a single chunk, so the region sum and the image sum share the
  // same correct value. The cast keeps the expected value in 16 bits, so a correct sum of 0xFFFF
  // would be expected as 0.
  std::uint16_t right = NegativeByteSum(chunk);
  EXPECT_EQ(port.Value(kPageTransfer, kLoaderRegionSum), static_cast<std::uint16_t>(right + 1));
  EXPECT_EQ(port.Value(kPageTransfer, kLoaderImageSum), static_cast<std::uint16_t>(right + 1));
}

// The first monitor answers the update request but, ten virtual minutes later, is still present
// and in normal mode. The second monitor reaches its loader, answers both restart steps in order,
// and stays in update mode with the same connection still answering.
TEST(MonitorFaultTest, NeverEnterAndNeverLeaveUpdateMode) {
  ScopedVirtualClock clock;
  auto stubborn = EmulatedMonitor::Create({});
  stubborn->SetFaults({.neverEnterUpdateMode = true});
  RawPort normal(stubborn, MonitorMode::kNormal);
  EXPECT_EQ(normal.SetValue(kPageTransfer, kUpdateRequest, 0), TransferResult::kOk);
  // 600000 ms is ten minutes of virtual time, so the sleep costs no real time.
  SleepMs(600000);
  EXPECT_TRUE(stubborn->IsPresent());
  EXPECT_EQ(stubborn->Mode(), MonitorMode::kNormal);

  MonitorConfig config;
  auto stuck = EmulatedMonitor::Create(config);
  stuck->SetFaults({.neverLeaveUpdateMode = true});
  RawPort toLoader(stuck, MonitorMode::kNormal);
  ASSERT_EQ(toLoader.SetValue(kPageTransfer, kUpdateRequest, 0), TransferResult::kOk);
  SleepMs(config.updateModeArriveMs);
  RawPort loader(stuck, MonitorMode::kUpdate);
  ASSERT_TRUE(loader.connected());
  // Both restart steps are sent in order, which is what starts a restart on a monitor without this
  // fault.
  EXPECT_EQ(loader.SetValue(kPageTransfer, kLoaderRestart1, 0), TransferResult::kOk);
  EXPECT_EQ(loader.SetValue(kPageTransfer, kLoaderRestart2, 0), TransferResult::kOk);
  SleepMs(600000);
  EXPECT_EQ(stuck->Mode(), MonitorMode::kUpdate);
  EXPECT_EQ(loader.Value(kPageStatus, kStatus), 0u);  // the same connection still works
}

// The virtual clock starts at 5000, so each entry's timeMs is the clock at its exchange: 5000 for
// the first, then 6000 after the 1000 ms sleep. Value makes one get exchange and SetBlockHeader
// one set exchange, hence exactly two entries.
TEST(MonitorJournalTest, RecordsEveryExchangeWithVirtualTime) {
  ScopedVirtualClock clock(5000);
  auto monitor = EmulatedMonitor::Create({});
  RawPort port(monitor, MonitorMode::kNormal);
  port.Value(kPageHandshake, kHandshake);
  SleepMs(1000);
  ASSERT_EQ(port.SetBlockHeader("VER000", 5), TransferResult::kOk);
  std::vector<JournalEntry> journal = monitor->Journal();
  ASSERT_EQ(journal.size(), 2u);
  EXPECT_EQ(journal[0].page, kPageHandshake);
  EXPECT_EQ(journal[0].usage, kHandshake);
  EXPECT_EQ(journal[0].direction, Direction::kGet);
  // The first handshake read after power-up answers 1, and the journal keeps it as four data
  // bytes.
  EXPECT_EQ(journal[0].data, (std::vector<std::uint8_t>{1, 0, 0, 0}));
  EXPECT_EQ(journal[0].timeMs, 5000);
  EXPECT_EQ(journal[1].page, kPageTransfer);
  EXPECT_EQ(journal[1].usage, kBlockHeader);
  // The header data is the six name characters followed by the block index as four bytes, here 5
  // then three zeros.
  EXPECT_EQ(journal[1].data, (std::vector<std::uint8_t>{'V', 'E', 'R', '0', '0', '0', 5, 0, 0, 0}));
  EXPECT_EQ(journal[1].timeMs, 6000);
  monitor->ClearJournal();
  EXPECT_TRUE(monitor->Journal().empty());
}

}  // namespace
}  // namespace lf::sim
