// Monitors on the emulated bus in virtual time, and the process-wide device list emptied
// after every test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "device/hid_record.h"
#include "device/hid_win.h"
#include "discovery/device_class.h"
#include "discovery/device_list.h"
#include "platform/clock.h"
#include "platform/hid/hid_bus.h"
#include "protocol/loader_channel.h"
#include "sim/emulated_bus.h"

namespace lf::testing {

class DiscoveryTest : public ::testing::Test {
 protected:
  DiscoveryTest() { hid::InstallHidBus(&bus_); }
  ~DiscoveryTest() override {
    RemoveDevices(0xFFFFFFFF);
    hid::InstallHidBus(nullptr);
  }

  // Asks the monitor for its loader through its normal interface and waits until the
  // update-mode interface is on the bus.
  void SwitchToUpdateMode(sim::EmulatedMonitor& monitor) {
    auto record = std::make_unique<HidDeviceRecord>();
    ASSERT_TRUE(
        OpenHidRecord(record.get(), bus_.PathOf(monitor, sim::MonitorMode::kNormal), false, false));
    CHidWin device(std::move(record));
    ASSERT_EQ(RequestUpdateMode(&device, nullptr, nullptr), kResultOk);
    clock_.clock().AdvanceMs(monitor.Config().updateModeArriveMs);
    ASSERT_EQ(monitor.Mode(), sim::MonitorMode::kUpdate);
  }

  // The list's index-th device of the class; null when there is none.
  CHidWin* Device(std::uint32_t classFlags, std::size_t index) {
    CHidWin* device = nullptr;
    return GetDevice(classFlags, index, &device) == kResultOk ? device : nullptr;
  }

  std::string NormalPath(const sim::EmulatedMonitor& monitor) {
    return bus_.PathOf(monitor, sim::MonitorMode::kNormal);
  }

  ScopedVirtualClock clock_;
  sim::EmulatedBus bus_;
};

}  // namespace lf::testing
