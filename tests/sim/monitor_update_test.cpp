// The emulated monitor's update mode in virtual time: leaving the bus on request, coming
// back as its loader interface, the loader channel with its sums, and the restart.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/clock.h"
#include "sim/test_firmware.h"
#include "tests/sim/raw_port.h"

namespace lf::sim {
namespace {

using hid::TransferResult;
using namespace usage;

// Records the virtual time and the new presence for each presence change the monitor reports, in
// the order they happen.
struct Timeline {
  std::vector<std::pair<std::int64_t, bool>> changes;  // (time, present)
  void Watch(EmulatedMonitor& monitor) {
    monitor.SetPresenceListener(
        [this](const Presentation&, bool present) { changes.emplace_back(NowMs(), present); });
  }
};

// Leaving and arriving are both timed from the request, which is made at virtual time 0: the
// monitor leaves at 1500 and comes back at 25000. Each presentation comes back with its own
// product id and version number, and the old normal port then answers not connected.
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
    // A separate transport is opened only to read the loader's attributes.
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
  // The address is the first three bytes of from, least significant first, with a 0 fourth byte,
  // as the loader refuses a nonzero fourth byte.
  std::uint8_t address[4] = {static_cast<std::uint8_t>(from), static_cast<std::uint8_t>(from >> 8),
                             static_cast<std::uint8_t>(from >> 16), 0};
  EXPECT_EQ(port.SetArray(kPageTransfer, kLoaderAddress, address), TransferResult::kOk);
  // Chunks start every 512 bytes while at <= to; the bytes copied into each are clipped to the
  // image but not to to. For 4096..8999 that is ten chunks, the last starting at 8704 and carrying
  // 296 bytes. A region past the image end sends chunks of zeros only.
  for (std::size_t at = from; at <= to; at += 512) {
    std::vector<std::uint8_t> chunk(512, 0);
    std::size_t begin = std::min(image.size(), at);
    std::size_t end = std::min(image.size(), at + 512);
    std::copy(image.begin() + static_cast<std::ptrdiff_t>(begin),
              image.begin() + static_cast<std::ptrdiff_t>(end), chunk.begin());
    EXPECT_EQ(port.SetArray(kPageTransfer, kLoaderChunk, chunk), TransferResult::kOk);
  }
  return port.Value(kPageTransfer, kLoaderRegionSum);
}

// The virtual clock is a member, so it is in force for the whole test; it is declared before
// monitor_, so the monitor is destroyed first.
class LoaderTest : public ::testing::Test {
 protected:
  void EnterLoader(const MonitorConfig& config = {}) {
    monitor_ = EmulatedMonitor::Create(config);
    RawPort normal(monitor_, MonitorMode::kNormal);
    ASSERT_EQ(normal.SetValue(kPageTransfer, kUpdateRequest, 0), TransferResult::kOk);
    // Sleeps exactly the configured arrival time after the request, by which point the loader must
    // be running.
    SleepMs(config.updateModeArriveMs);
    ASSERT_EQ(monitor_->Mode(), MonitorMode::kUpdate);
  }

  ScopedVirtualClock clock_;
  std::shared_ptr<EmulatedMonitor> monitor_;
};

// The negative byte sum of image[from..to], as far as the image reaches.
std::uint16_t ImageBytesSum(const std::vector<std::uint8_t>& image, std::size_t from,
                            std::size_t to) {
  // A range that starts past the image sums nothing. Otherwise the inclusive range is clipped to
  // the image: 4096..8999 of a 9000-byte image is subspan(4096, 4904).
  if (from >= image.size()) {
    return NegativeByteSum({});
  }
  return NegativeByteSum(std::span(image).subspan(from, std::min(to + 1, image.size()) - from));
}

TEST_F(LoaderTest, RegionAndImageSumsAreNegativeByteSumsOfWhatWasWritten) {
  struct Case {
    const char* name;
    std::uint32_t target;
    std::size_t length;
    std::size_t start, end;  // the second region; the first is always 0..4095
  };
  const Case cases[] = {
      // 4096..8999 is 4904 bytes: ten chunks, the last one carrying 296 image bytes.
      {"adjoining regions", 1, 9000, 4096, 8999},
      // The second region overlaps the first: bytes written twice count once.
      {"overlapping regions", 0, 6000, 1024, 5999},
      // A short image far below its region: the gap between was never written.
      {"region past the image", 0, 320, 0x10000, 0x1013F},
  };
  EnterLoader();
  RawPort port(monitor_, MonitorMode::kUpdate);
  // All cases share one loader session. Each sets its target and prepares again, and the image sum
  // it reads covers only that case's writes.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> image = BuildTestFirmware({1, 2, 3}, c.length);
    ASSERT_EQ(port.SetValue(kPageTransfer, kLoaderTarget, c.target), TransferResult::kOk);
    ASSERT_EQ(port.SetValue(kPageTransfer, kLoaderPrepare, 2), TransferResult::kOk);
    EXPECT_EQ(WriteRegion(port, image, 0, 4095), ImageBytesSum(image, 0, 4095));
    EXPECT_EQ(WriteRegion(port, image, c.start, c.end), ImageBytesSum(image, c.start, c.end));
    // The image sum equals the sum of the image itself: bytes written twice by overlapping regions
    // count once, and the unwritten gap adds nothing.
    EXPECT_EQ(port.Value(kPageTransfer, kLoaderImageSum), NegativeByteSum(image));

    std::vector<std::uint8_t> flash = monitor_->LoaderFlash(c.target);
    ASSERT_GE(flash.size(), image.size());
    EXPECT_TRUE(std::equal(image.begin(), image.end(), flash.begin()));
  }
}

// A chunk before prepare is refused, target 2 is refused and prepare takes only 2. An address is
// accepted even when a chunk there would overrun the 4096-byte flash, but the chunk itself is then
// refused: 0xF00 = 3840, and 3840 + 512 = 4352. An address with a nonzero fourth byte is refused
// at once.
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
  // Each pass enters the loader on a new monitor with its own timeline.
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
    // Times are measured from here, just before step 1. The monitor leaves 500 ms later and, if it
    // returns after the loader, comes back 3000 ms after the start. Otherwise it stays gone until
    // the power cycle, which brings it back in normal mode.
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

// The switch is begun without EnterLoader: 5000 ms later the monitor has left, and a power cycle
// then keeps it in normal mode even 60 s on.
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

// The worker makes the request, then polls the status every 20 ms until it is not connected, then
// tries a loader port every 100 ms until one connects. The main thread meanwhile moves the clock
// in 7 ms steps and calls IsPresent and Journal alongside the worker. Both threads call SleepMs on
// the shared virtual clock.
TEST(MonitorThreadsTest, WorkerTransfersWhileBothThreadsMoveTheClockThroughASwitch) {
  ScopedVirtualClock clock;
  MonitorConfig config;
  auto monitor = EmulatedMonitor::Create(config);
  std::atomic<bool> workerDone{false};
  // The main thread moves the clock only once the worker has asked for the status after
  // its request: before that, a worker kept off the processor would find the monitor gone.
  std::atomic<bool> firstStatusAsked{false};
  int okBeforeLeaving = 0;
  bool sawNotConnected = false;
  bool reachedLoader = false;
  std::thread worker([&] {
    RawPort normal(monitor, MonitorMode::kNormal);
    EXPECT_EQ(normal.SetValue(kPageTransfer, kUpdateRequest, 0), TransferResult::kOk);
    // The 1000-try limits end each polling loop even if the monitor never leaves or never arrives.
    for (int i = 0; i < 1000 && !sawNotConnected; ++i) {
      std::uint32_t status = 0;
      TransferResult result = normal.GetValue(kPageStatus, kStatus, &status);
      firstStatusAsked = true;
      okBeforeLeaving += result == TransferResult::kOk ? 1 : 0;
      sawNotConnected = result == TransferResult::kNotConnected;
      SleepMs(20);
    }
    for (int i = 0; i < 1000 && !reachedLoader; ++i) {
      // Each try opens a new loader port, which is a temporary and closes at the end of the
      // statement.
      reachedLoader = RawPort(monitor, MonitorMode::kUpdate).connected();
      SleepMs(100);
    }
    workerDone = true;
  });
  while (!workerDone) {
    if (firstStatusAsked) {
      SleepMs(7);
    } else {
      std::this_thread::yield();
    }
    monitor->IsPresent();
    monitor->Journal();
  }
  worker.join();
  EXPECT_GT(okBeforeLeaving, 0);
  EXPECT_TRUE(sawNotConnected);
  EXPECT_TRUE(reachedLoader);
  // The switch can have finished only once the clock has passed the configured arrival time.
  EXPECT_GE(NowMs(), config.updateModeArriveMs);
}

}  // namespace
}  // namespace lf::sim
