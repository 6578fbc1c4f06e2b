// The connected-device list against the emulated bus: filtering by vendor and product,
// duplicates, the update-mode marker of product 6, refreshes after unplugging and
// replugging, and the count of monitors in update mode.
#include "discovery/device_list.h"

#include <gtest/gtest.h>

#include "build_settings.h"
#include "discovery/discovery.h"
#include "tests/discovery/discovery_fixture.h"

namespace lf::testing {
namespace {

using DeviceListTest = DiscoveryTest;

// Four devices are put on the bus but only two are expected in the normal class. The non-maker
// device and the monitor whose normal product ID is 14 are left out, while a monitor with the
// second maker vendor ID is accepted. The list keeps bus order, so the first monitor sits at index
// 0.
TEST_F(DeviceListTest, OnlyTheMakersNormalMonitorsJoinTheList) {
  auto first = bus_.AddMonitor();
  bus_.AddNonMakerDevice();
  sim::MonitorConfig other;
  other.vendorId = kMakerVendorIds[2];
  auto second = bus_.AddMonitor(other);
  sim::MonitorConfig product14;
  product14.normalProductId = 14;
  bus_.AddMonitor(product14);

  EXPECT_EQ(AddDevices(kClassNormal), 2u);
  ASSERT_NE(Device(kClassNormal, 1), nullptr);
  EXPECT_EQ(Device(kClassNormal, 0)->DevicePath(), NormalPath(*first));
  EXPECT_EQ(Device(kClassNormal, 1)->DevicePath(), NormalPath(*second));
  EXPECT_EQ(CountDevices(kClassUpdateMode), 0u);

  // A failed lookup, here index 2 of a two-entry list, must leave the caller's pointer as it was;
  // a null out pointer is refused even for a valid index.
  CHidWin* untouched = Device(kClassNormal, 0);
  EXPECT_EQ(GetDevice(kClassNormal, 2, &untouched), kErrFailed);
  EXPECT_EQ(untouched, Device(kClassNormal, 0));
  EXPECT_EQ(GetDevice(kClassNormal, 0, nullptr), kErrFailed);
}

// Discovery run again on an interface already in the list finds it held and keeps the existing
// object, so the count stays 1 for the normal class and for all classes alike.
TEST_F(DeviceListTest, InterfacesAlreadyHeldAreClosedAgain) {
  bus_.AddMonitor();
  ASSERT_EQ(AddDevices(kClassNormal), 1u);
  CHidWin* held = Device(kClassNormal, 0);
  EXPECT_EQ(AddDevices(kClassNormal), 1u);
  EXPECT_EQ(AddDevices(kClassAll), 1u);
  EXPECT_EQ(Device(kClassNormal, 0), held) << "the first object stays";

  // A separate DeviceList target gets the same treatment: a second DiscoverDevices call with the
  // product list {2} adds no duplicate.
  DeviceList target;
  const std::vector<std::uint16_t> any = {2};
  EXPECT_EQ(DiscoverDevices(nullptr, &any, &target, kClassNormal), 1u);
  EXPECT_EQ(DiscoverDevices(nullptr, &any, &target, kClassNormal), 1u);
}

// A product-6 loader is sorted by its marker. With the marker it falls in the update-mode class,
// without it in the product-6 class, and a request for both classes counts it either way.
TEST_F(DeviceListTest, Product6CountsByItsMarker) {
  struct Case {
    bool marker;
    std::uint32_t classFlags;
    std::size_t expected;
  };
  const Case cases[] = {
      {true, kClassUpdateMode, 1},
      {false, kClassUpdateMode, 0},
      {true, kClassProduct6, 0},
      {false, kClassProduct6, 1},
      {true, kClassProduct6 | kClassUpdateMode, 1},
      {false, kClassProduct6 | kClassUpdateMode, 1},
  };
  for (const Case& c : cases) {
    sim::MonitorConfig config;
    config.updatePresentation = sim::UpdatePresentation::kProduct6;
    config.updateMarker = c.marker;
    // Each case gets a fresh bus in place of the fixture's. The fixture's bus is installed again
    // at the end so the next case and the fixture's destructor work on it.
    sim::EmulatedBus bus;
    hid::InstallHidBus(&bus);
    auto monitor = bus.AddMonitor(config);
    auto record = std::make_unique<HidDeviceRecord>();
    ASSERT_TRUE(
        OpenHidRecord(record.get(), bus.PathOf(*monitor, sim::MonitorMode::kNormal), false, false));
    {
      // The device object lives only in this block, so it is destroyed before the clock moves and
      // discovery runs.
      CHidWin device(std::move(record));
      ASSERT_EQ(RequestUpdateMode(&device, nullptr, nullptr), kResultOk);
    }
    // Advancing virtual time by the monitor's arrival delay is what brings its update-mode
    // interface onto the bus.
    clock_.clock().AdvanceMs(config.updateModeArriveMs);
    EXPECT_EQ(AddDevices(c.classFlags), c.expected) << c.marker << " " << std::hex << c.classFlags;
    // Emptying every class keeps one case's objects from counting in the next.
    RemoveDevices(0xFFFFFFFF);
    hid::InstallHidBus(&bus_);
  }
}

// Each presentation, with its marker, is expected to count as one update-mode monitor beside an
// ordinary one; product 6 without the marker counts none.
TEST_F(DeviceListTest, UpdateModeCountCoversEveryPresentation) {
  struct Case {
    sim::UpdatePresentation presentation;
    bool marker;
    std::size_t expected;
  };
  const Case cases[] = {
      {sim::UpdatePresentation::kProduct6, true, 1},
      {sim::UpdatePresentation::kProduct6, false, 0},
      {sim::UpdatePresentation::kProduct14, true, 1},
      {sim::UpdatePresentation::kProduct2Version40000, true, 1},
  };
  for (const Case& c : cases) {
    sim::EmulatedBus bus;
    hid::InstallHidBus(&bus);
    bus.AddMonitor();
    sim::MonitorConfig config;
    // A serial other than the default keeps the two monitors apart.
    config.serial = "UPDATING";
    config.updatePresentation = c.presentation;
    config.updateMarker = c.marker;
    auto updating = bus.AddMonitor(config);
    auto record = std::make_unique<HidDeviceRecord>();
    ASSERT_TRUE(OpenHidRecord(record.get(), bus.PathOf(*updating, sim::MonitorMode::kNormal), false,
                              false));
    {
      CHidWin device(std::move(record));
      ASSERT_EQ(RequestUpdateMode(&device, nullptr, nullptr), kResultOk);
    }
    clock_.clock().AdvanceMs(config.updateModeArriveMs);
    EXPECT_EQ(CountUpdateModeDevices(), c.expected) << static_cast<int>(c.presentation);
    // A loader presented as product 2 with version 40000 still sits in the normal class, after the
    // ordinary monitor, and is known by kUpdateModeVersionNumber.
    if (c.presentation == sim::UpdatePresentation::kProduct2Version40000) {
      EXPECT_EQ(CountDevices(kClassNormal), 2u) << "still a normal-class device";
      ASSERT_NE(Device(kClassNormal, 1), nullptr);
      EXPECT_EQ(Device(kClassNormal, 1)->GetVersionNumber(), kUpdateModeVersionNumber);
    }
    RemoveDevices(0xFFFFFFFF);
    hid::InstallHidBus(&bus_);
  }
}

// After the unplug, the remaining monitor keeps its object and moves to index 0. After the replug,
// the returning monitor gets a new, connected object appended at the end.
TEST_F(DeviceListTest, RefreshFollowsUnplugAndReplug) {
  auto first = bus_.AddMonitor();
  sim::MonitorConfig config;
  config.serial = "SECOND00";
  auto second = bus_.AddMonitor(config);
  ASSERT_EQ(RefreshDevices(), 2u);
  CHidWin* secondObject = Device(kClassNormal, 1);

  first->Unplug();
  EXPECT_EQ(RefreshDevices(), 1u);
  EXPECT_EQ(CountDevices(kClassNormal), 1u);
  EXPECT_EQ(Device(kClassNormal, 0), secondObject) << "a monitor that stays keeps its object";

  first->Plug();
  EXPECT_EQ(RefreshDevices(), 2u);
  EXPECT_EQ(Device(kClassNormal, 0), secondObject);
  ASSERT_NE(Device(kClassNormal, 1), nullptr);
  EXPECT_EQ(Device(kClassNormal, 1)->DevicePath(), NormalPath(*first)) << "back at the end";
  EXPECT_TRUE(Device(kClassNormal, 1)->IsConnected());
}

// A refresh also drops an update-mode object whose monitor has gone.
TEST_F(DeviceListTest, RefreshDropsUpdateModeDevicesThatLeft) {
  sim::MonitorConfig config;
  config.updatePresentation = sim::UpdatePresentation::kProduct14;
  auto monitor = bus_.AddMonitor(config);
  SwitchToUpdateMode(*monitor);
  ASSERT_EQ(AddDevices(kClassUpdateMode), 1u);
  monitor->Unplug();
  EXPECT_EQ(RefreshDevices(), 0u);
  EXPECT_EQ(CountDevices(kClassUpdateMode), 0u);
}

// Removing the update-mode class leaves the other monitor's normal-class object in place.
TEST_F(DeviceListTest, RemoveDevicesTakesOnlyTheClass) {
  bus_.AddMonitor();
  sim::MonitorConfig config;
  config.updatePresentation = sim::UpdatePresentation::kProduct14;
  auto updating = bus_.AddMonitor(config);
  SwitchToUpdateMode(*updating);
  EXPECT_EQ(AddDevices(kClassAll), 2u);
  EXPECT_EQ(RemoveDevices(kClassUpdateMode), kResultOk);
  EXPECT_EQ(CountDevices(kClassAll), 1u);
  EXPECT_EQ(CountDevices(kClassNormal), 1u);
}

}  // namespace
}  // namespace lf::testing
