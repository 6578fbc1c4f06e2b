// The emulated monitor's update mode in virtual time: leaving the bus on request, coming
// back as its loader interface, the loader channel with its sums, and the restart.
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "sim/test_firmware.h"
#include "tests/sim/raw_port.h"

namespace lf::sim {
namespace {

using hid::TransferResult;
using namespace usage;

struct Timeline {
  std::vector<std::pair<std::int64_t, bool>> changes;  // (time, present)
  void Watch(EmulatedMonitor& monitor) {
    monitor.SetPresenceListener(
        [this](const Presentation&, bool present) { changes.emplace_back(NowMs(), present); });
  }
};

TEST(MonitorUpdateModeTest, RequestLeavesAndReturnsAsEachPresentation) {
  struct Case {
    UpdatePresentation presentation;
    std::uint16_t productId;
    std::uint16_t versionNumber;
  };
  const Case cases[] = {{UpdatePresentation::kProduct6, 6, 0x0100},
                        {UpdatePresentation::kProduct14, 14, 0x0100},
                        {UpdatePresentation::kProduct2Version40000, 2, 40000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.productId);
    ScopedVirtualClock clock;
    MonitorConfig config;
    config.updatePresentation = c.presentation;
    config.updateModeLeaveMs = 1500;
    config.updateModeArriveMs = 25000;
    auto monitor = EmulatedMonitor::Create(config);
    Timeline timeline;
    timeline.Watch(*monitor);
    RawPort normal(monitor, MonitorMode::kNormal);
    ASSERT_EQ(normal.SetValue(kPageTransfer, kUpdateRequest, 0), TransferResult::kOk);
    SleepMs(60000);

    EXPECT_EQ(timeline.changes,
              (std::vector<std::pair<std::int64_t, bool>>{{1500, false}, {25000, true}}));
    EXPECT_EQ(monitor->Mode(), MonitorMode::kUpdate);
    std::uint32_t value = 0;
    EXPECT_EQ(normal.GetValue(kPageStatus, kStatus, &value), TransferResult::kNotConnected);
    RawPort loader(monitor, MonitorMode::kUpdate);
    ASSERT_TRUE(loader.connected());
    hid::HidAttributes attributes;
    ASSERT_EQ(monitor->Open(MonitorMode::kUpdate)->GetAttributes(&attributes), TransferResult::kOk);
    EXPECT_EQ(attributes.productId, c.productId);
    EXPECT_EQ(attributes.versionNumber, c.versionNumber);
    EXPECT_EQ(loader.Value(kPageTransfer, kUpdateMarker), 1u);
  }
}

// Sends one region as the host does: begin, address, 512-byte chunks (the last one
// zero-padded), and returns the monitor's region sum.
std::uint32_t WriteRegion(RawPort& port, const std::vector<std::uint8_t>& image, std::size_t from,
                          std::size_t to) {
  EXPECT_EQ(port.SetValue(kPageTransfer, kLoaderBeginRegion, 0), TransferResult::kOk);
  std::uint8_t address[4] = {static_cast<std::uint8_t>(from), static_cast<std::uint8_t>(from >> 8),
                             static_cast<std::uint8_t>(from >> 16), 0};
  EXPECT_EQ(port.SetArray(kPageTransfer, kLoaderAddress, address), TransferResult::kOk);
  for (std::size_t at = from; at <= to; at += 512) {
    std::vector<std::uint8_t> chunk(512, 0);
    std::size_t end = std::min(image.size(), at + 512);
    std::copy(image.begin() + static_cast<std::ptrdiff_t>(at),
              image.begin() + static_cast<std::ptrdiff_t>(end), chunk.begin());
    EXPECT_EQ(port.SetArray(kPageTransfer, kLoaderChunk, chunk), TransferResult::kOk);
  }
  return port.Value(kPageTransfer, kLoaderRegionSum);
}

class LoaderTest : public ::testing::Test {
 protected:
  void EnterLoader(const MonitorConfig& config = {}) {
    monitor_ = EmulatedMonitor::Create(config);
    RawPort normal(monitor_, MonitorMode::kNormal);
    ASSERT_EQ(normal.SetValue(kPageTransfer, kUpdateRequest, 0), TransferResult::kOk);
    SleepMs(config.updateModeArriveMs);
    ASSERT_EQ(monitor_->Mode(), MonitorMode::kUpdate);
  }

  ScopedVirtualClock clock_;
  std::shared_ptr<EmulatedMonitor> monitor_;
};

TEST_F(LoaderTest, RegionAndImageSumsAreNegativeByteSumsOfWhatWasWritten) {
  EnterLoader();
  RawPort port(monitor_, MonitorMode::kUpdate);
  std::vector<std::uint8_t> image = BuildTestFirmware({1, 2, 3}, 9000);
  ASSERT_EQ(port.SetValue(kPageTransfer, kLoaderTarget, 1), TransferResult::kOk);
  ASSERT_EQ(port.SetValue(kPageTransfer, kLoaderPrepare, 2), TransferResult::kOk);

  std::span<const std::uint8_t> bytes(image);
  EXPECT_EQ(WriteRegion(port, image, 0, 4095), NegativeByteSum(bytes.first(4096)));
  // 4096..8999 is 4904 bytes: ten chunks, the last one carrying 296 image bytes.
  EXPECT_EQ(WriteRegion(port, image, 4096, 8999), NegativeByteSum(bytes.subspan(4096)));
  EXPECT_EQ(port.Value(kPageTransfer, kLoaderImageSum), NegativeByteSum(bytes));

  std::vector<std::uint8_t> flash = monitor_->LoaderFlash(1);
  ASSERT_GE(flash.size(), image.size());
  EXPECT_TRUE(std::equal(image.begin(), image.end(), flash.begin()));
  EXPECT_TRUE(monitor_->LoaderFlash(0).empty());
}

TEST_F(LoaderTest, LoaderRefusesOutOfOrderAndInvalidCommands) {
  MonitorConfig config;
  config.loaderFlashBytes = 4096;
  EnterLoader(config);
  RawPort port(monitor_, MonitorMode::kUpdate);
  std::vector<std::uint8_t> chunk(512, 0xAB);
  EXPECT_EQ(port.SetArray(kPageTransfer, kLoaderChunk, chunk), TransferResult::kFailed)
      << "a chunk before the target was prepared";
  EXPECT_EQ(port.SetValue(kPageTransfer, kLoaderTarget, 2), TransferResult::kFailed);
  EXPECT_EQ(port.SetValue(kPageTransfer, kLoaderPrepare, 1), TransferResult::kFailed);
  ASSERT_EQ(port.SetValue(kPageTransfer, kLoaderPrepare, 2), TransferResult::kOk);
  std::uint8_t pastFlash[4] = {0x00, 0x0F, 0x00, 0};  // 0xF00 + 512 > 4096
  ASSERT_EQ(port.SetArray(kPageTransfer, kLoaderAddress, pastFlash), TransferResult::kOk);
  EXPECT_EQ(port.SetArray(kPageTransfer, kLoaderChunk, chunk), TransferResult::kFailed);
  std::uint8_t badAddress[4] = {0, 0, 0, 1};
  EXPECT_EQ(port.SetArray(kPageTransfer, kLoaderAddress, badAddress), TransferResult::kFailed);
}

TEST_F(LoaderTest, RestartReturnsInNormalModeOrWaitsForAPowerCycle) {
  for (bool returns : {true, false}) {
    SCOPED_TRACE(returns);
    MonitorConfig config;
    config.returnsAfterLoader = returns;
    EnterLoader(config);
    Timeline timeline;
    timeline.Watch(*monitor_);
    std::int64_t start = NowMs();
    RawPort port(monitor_, MonitorMode::kUpdate);
    // Step 2 alone restarts nothing.
    ASSERT_EQ(port.SetValue(kPageTransfer, kLoaderRestart2, 0), TransferResult::kOk);
    SleepMs(10000);
    EXPECT_TRUE(timeline.changes.empty());
    start = NowMs();
    ASSERT_EQ(port.SetValue(kPageTransfer, kLoaderRestart1, 0), TransferResult::kOk);
    ASSERT_EQ(port.SetValue(kPageTransfer, kLoaderRestart2, 0), TransferResult::kOk);
    SleepMs(60000);
    std::vector<std::pair<std::int64_t, bool>> expected = {{start + 500, false}};
    if (returns) {
      expected.emplace_back(start + 3000, true);
    }
    EXPECT_EQ(timeline.changes, expected);
    EXPECT_EQ(monitor_->IsPresent(), returns);
    monitor_->PowerCycle();
    EXPECT_TRUE(monitor_->IsPresent());
    EXPECT_EQ(monitor_->Mode(), MonitorMode::kNormal);
  }
}

TEST_F(LoaderTest, PowerCycleDuringTheSwitchCancelsIt) {
  monitor_ = EmulatedMonitor::Create({});
  RawPort normal(monitor_, MonitorMode::kNormal);
  ASSERT_EQ(normal.SetValue(kPageTransfer, kUpdateRequest, 0), TransferResult::kOk);
  SleepMs(5000);
  EXPECT_FALSE(monitor_->IsPresent());
  monitor_->PowerCycle();
  SleepMs(60000);
  EXPECT_TRUE(monitor_->IsPresent());
  EXPECT_EQ(monitor_->Mode(), MonitorMode::kNormal);
}

}  // namespace
}  // namespace lf::sim
