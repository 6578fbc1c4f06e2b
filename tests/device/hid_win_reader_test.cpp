// The input reader: callbacks for decoded input controls on the reader thread, the stopped
// callback once per stop, restart, and the results when no reader runs or none can start.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "device/hid_win.h"
#include "tests/device/monitor_descriptors.h"
#include "tests/device/scripted_transport.h"

namespace lf {
namespace {

struct Seen {
  std::uint16_t page;
  std::uint16_t usage;
  std::uint16_t bitSize;
  std::uint16_t reportCount;
  std::uint8_t firstByte;
};

struct ReaderLog {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Seen> seen;
  int stopped = 0;

  bool WaitForSeen(std::size_t count) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(10), [&] { return seen.size() >= count; });
  }
};

void OnInput(CHidDevice*, std::uint16_t page, std::uint16_t usage, std::uint16_t bitSize,
             std::uint16_t reportCount, const std::uint8_t* report, void* context) {
  auto* log = static_cast<ReaderLog*>(context);
  std::lock_guard lock(log->mutex);
  log->seen.push_back({page, usage, bitSize, reportCount, report[0]});
  log->changed.notify_all();
}

void OnStopped(CHidDevice*, void* context) {
  ++static_cast<ReaderLog*>(context)->stopped;
}

class HidWinReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device_->descriptor = testing::kMonitorDescriptor;
    bus_.devices["/dev/hidraw2"] = device_;
    auto record = std::make_unique<HidDeviceRecord>();
    ASSERT_TRUE(OpenHidRecord(record.get(), "/dev/hidraw2", false, false));
    hid_ = std::make_unique<CHidWin>(std::move(record));
  }

  testing::ScriptedBus bus_;
  testing::BusInstaller installer_{&bus_};
  std::shared_ptr<testing::ScriptedDevice> device_ = std::make_shared<testing::ScriptedDevice>();
  std::unique_ptr<CHidWin> hid_;
  ReaderLog log_;
};

TEST_F(HidWinReaderTest, StopWithoutAReaderIsRefused) {
  EXPECT_EQ(hid_->StopInputReader(), kErrInvalid);
}

TEST_F(HidWinReaderTest, DeliversInputControlsAndRestartsWithOneStoppedCallback) {
  ASSERT_EQ(hid_->StartInputReader(OnInput, OnStopped, &log_), kResultOk);
  device_->PushInput({6, 0x2A, 0x34, 0x12});
  ASSERT_TRUE(log_.WaitForSeen(2));
  {
    std::lock_guard lock(log_.mutex);
    EXPECT_EQ(log_.seen[0].usage, 0x50);
    EXPECT_EQ(log_.seen[0].bitSize, 8);
    EXPECT_EQ(log_.seen[0].reportCount, 1);
    EXPECT_EQ(log_.seen[1].page, 0xFF00);
    EXPECT_EQ(log_.seen[1].usage, 0x51);
    EXPECT_EQ(log_.seen[1].bitSize, 16);
    EXPECT_EQ(log_.seen[1].firstByte, 0x34);  // the last decoded value sits at offset 0
  }
  ASSERT_EQ(hid_->StartInputReader(OnInput, OnStopped, &log_), kResultOk);
  EXPECT_EQ(log_.stopped, 1);
  device_->PushInput({6, 0x01, 0x00, 0x00});
  ASSERT_TRUE(log_.WaitForSeen(4));
  ASSERT_EQ(hid_->StopInputReader(), kResultOk);
  EXPECT_EQ(log_.stopped, 2);
  EXPECT_EQ(hid_->StopInputReader(), kErrInvalid);
  EXPECT_EQ(bus_.opens, 3);  // the device, then one reader record per start
}

TEST_F(HidWinReaderTest, AShortReportIsNotDecodedWithTheTailOfTheLongerOneBefore) {
  // Input report 6: usages 0x50 and 0x51 of one byte each, then 0x52 of four bytes, so that
  // the last value lies past what the write-back of the previous decode overwrites.
  device_->descriptor = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x06, 0x15,
                         0x00, 0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, 0x01, 0x09, 0x50,
                         0x81, 0x02, 0x09, 0x51, 0x81, 0x02, 0x09, 0x52, 0x27, 0xFF,
                         0xFF, 0xFF, 0xFF, 0x75, 0x20, 0x81, 0x02, 0xC0};
  auto record = std::make_unique<HidDeviceRecord>();
  ASSERT_TRUE(OpenHidRecord(record.get(), "/dev/hidraw2", false, false));
  ASSERT_EQ(record->caps.inputReportByteLength, 7);
  hid_ = std::make_unique<CHidWin>(std::move(record));
  ASSERT_EQ(hid_->StartInputReader(OnInput, OnStopped, &log_), kResultOk);
  device_->PushInput({6, 0x01, 0x02, 0x11, 0x22, 0x33, 0x44});
  device_->PushInput({6, 0x07});
  ASSERT_TRUE(log_.WaitForSeen(6));
  ASSERT_EQ(hid_->StopInputReader(), kResultOk);
  std::lock_guard lock(log_.mutex);
  ASSERT_EQ(log_.seen[5].usage, 0x52);
  EXPECT_EQ(log_.seen[2].firstByte, 0x11);
  EXPECT_EQ(log_.seen[5].firstByte, 0x00);  // 0x52 was not in the short report: zero
}

TEST_F(HidWinReaderTest, AReaderWhoseReadFailedStillCountsAsRunning) {
  ASSERT_EQ(hid_->StartInputReader(OnInput, OnStopped, &log_), kResultOk);
  device_->Unplug();
  EXPECT_EQ(hid_->StopInputReader(), kResultOk);
  EXPECT_EQ(log_.stopped, 1);
  // The path is gone from the bus: the reader cannot be started again.
  EXPECT_EQ(hid_->StartInputReader(OnInput, OnStopped, &log_), kErrInvalid);
}

TEST_F(HidWinReaderTest, DestructionStopsTheReader) {
  ASSERT_EQ(hid_->StartInputReader(nullptr, OnStopped, &log_), kResultOk);
  device_->PushInput({6, 0x2A, 0x34, 0x12});
  hid_.reset();
  EXPECT_EQ(log_.stopped, 1);
}

}  // namespace
}  // namespace lf
