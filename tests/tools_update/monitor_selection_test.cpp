// Which monitor the updater takes when an interrupted update left its monitor in the loader.
#include "tools/lumaflash-update/monitor_selection.h"

#include <gtest/gtest.h>

#include <memory>

#include "device/device_class.h"
#include "device/device_list.h"
#include "device/hid_record.h"
#include "device/hid_win.h"
#include "engine/loader_channel.h"
#include "platform/clock.h"
#include "platform/hid/hid_bus.h"
#include "sim/emulated_bus.h"

namespace lf::update_tool {
namespace {

class MonitorSelectionTest : public ::testing::Test {
 protected:
  MonitorSelectionTest() { hid::InstallHidBus(&bus_); }
  ~MonitorSelectionTest() override {
    RemoveDevices(kClassAll);
    hid::InstallHidBus(nullptr);
  }

  void SwitchToUpdateMode(sim::EmulatedMonitor& monitor) {
    auto record = std::make_unique<HidDeviceRecord>();
    ASSERT_TRUE(
        OpenHidRecord(record.get(), bus_.PathOf(monitor, sim::MonitorMode::kNormal), false, false));
    CHidWin device(std::move(record));
    ASSERT_EQ(RequestUpdateMode(&device, nullptr, nullptr), kResultOk);
    clock_.clock().AdvanceMs(monitor.Config().updateModeArriveMs);
    ASSERT_EQ(monitor.Mode(), sim::MonitorMode::kUpdate);
  }

  ScopedVirtualClock clock_;
  sim::EmulatedBus bus_;
};

// A loader shown as the normal product with version number 40000 is the monitor to resume,
// not the other monitor in normal operation that happens to be listed first: the update
// would send that one into its loader.
TEST_F(MonitorSelectionTest, LoaderShownAsNormalProductIsTakenOverAnotherMonitor) {
  sim::MonitorConfig healthy;
  healthy.serial = "20260009";
  auto other = bus_.AddMonitor(healthy);
  sim::MonitorConfig interrupted;
  interrupted.updatePresentation = sim::UpdatePresentation::kProduct2Version40000;
  auto monitor = bus_.AddMonitor(interrupted);
  SwitchToUpdateMode(*monitor);

  MonitorIdentity identity;
  identity.SetKind(MonitorIdentity::kKindUpdateMode);
  ASSERT_EQ(SelectMonitor(identity).code, kResultOk);
  ASSERT_NE(identity.device(), nullptr);
  EXPECT_EQ(identity.device()->GetVersionNumber(), kUpdateModeVersionNumber);
  EXPECT_EQ(other->Mode(), sim::MonitorMode::kNormal);
}

}  // namespace
}  // namespace lf::update_tool
