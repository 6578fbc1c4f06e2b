// The emulated bus: stable paths, arrival and removal events with the vendor and product
// text, and connections that die with the interface they were opened on.
#include <gtest/gtest.h>
#include <poll.h>

#include "platform/clock.h"
#include "tests/sim/raw_port.h"

namespace lf::sim {
namespace {

using hid::HidBusEventKind;
using hid::TransferResult;

// Installs a handler that collects each event's kind and interface text, checks that every path is
// an emulated one, and then dispatches the pending events.
std::vector<std::pair<HidBusEventKind, std::string>> Drain(EmulatedBus& bus) {
  std::vector<std::pair<HidBusEventKind, std::string>> seen;
  bus.SetEventHandler([&](const hid::HidBusEvent& event) {
    seen.emplace_back(event.kind, event.interfaceText);
    EXPECT_NE(event.path.find("emulated/"), std::string::npos);
  });
  bus.DispatchEvents();
  return seen;
}

// Polls with a zero timeout, so this only tells whether events are waiting; it never blocks.
bool EventFdReadable(const EmulatedBus& bus) {
  pollfd fd{bus.EventFd(), POLLIN, 0};
  return poll(&fd, 1, 0) == 1;
}

TEST(EmulatedBusTest, ListsMonitorsAndOtherDevicesUnderStablePaths) {
  EmulatedBus bus;
  auto first = bus.AddMonitor();
  MonitorConfig second;
  second.vendorId = kMakerVendorIds[2];
  auto monitor2 = bus.AddMonitor(second);
  auto other = bus.AddNonMakerDevice();
  std::vector<std::string> paths = bus.ListInterfaces();
  ASSERT_EQ(paths.size(), 3u);
  // The first monitor's normal path comes first, and a second listing gives the same order.
  EXPECT_EQ(paths[0], bus.PathOf(*first, MonitorMode::kNormal));
  EXPECT_EQ(paths, bus.ListInterfaces());

  auto seen = Drain(bus);
  ASSERT_EQ(seen.size(), 3u);
  // The first event is the first monitor's and the third the non-maker device's, whose vendor id
  // 0x1209 the attributes confirm.
  EXPECT_NE(seen[0].second.find("VID_1D50&PID_0002"), std::string::npos) << seen[0].second;
  EXPECT_NE(seen[2].second.find("VID_1209&PID_0002"), std::string::npos) << seen[2].second;
  // After dispatching, the event descriptor is no longer readable, so draining consumes the
  // events.
  EXPECT_FALSE(EventFdReadable(bus));

  hid::HidAttributes attributes;
  ASSERT_EQ(bus.Open(paths[2])->GetAttributes(&attributes), TransferResult::kOk);
  EXPECT_EQ(attributes.vendorId, 0x1209);
  EXPECT_EQ(bus.Open("emulated/none"), nullptr);
}

TEST(EmulatedBusTest, ModeSwitchAndUnplugRaiseEventsAndKillOldConnections) {
  ScopedVirtualClock clock;
  EmulatedBus bus;
  MonitorConfig config;
  auto monitor = bus.AddMonitor(config);
  std::string normalPath = bus.PathOf(*monitor, MonitorMode::kNormal);
  std::string updatePath = bus.PathOf(*monitor, MonitorMode::kUpdate);
  // Takes away the arrival events of setup, so only the events of the mode switch are counted.
  Drain(bus);
  auto before = bus.Open(normalPath);
  ASSERT_NE(before, nullptr);

  RawPort port(monitor, MonitorMode::kNormal);
  ASSERT_EQ(port.SetValue(usage::kPageTransfer, usage::kUpdateRequest, 0), TransferResult::kOk);
  // The switch completes after the configured updateModeArriveMs: first the normal interface is
  // removed, then the update interface arrives.
  SleepMs(config.updateModeArriveMs);
  EXPECT_TRUE(EventFdReadable(bus));
  auto seen = Drain(bus);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].first, HidBusEventKind::kRemoval);
  EXPECT_NE(seen[0].second.find("PID_0002"), std::string::npos);
  EXPECT_EQ(seen[1].first, HidBusEventKind::kArrival);
  EXPECT_NE(seen[1].second.find("PID_0006"), std::string::npos);
  EXPECT_EQ(bus.ListInterfaces(), std::vector<std::string>{updatePath});
  hid::HidAttributes attributes;
  // A connection opened on the normal interface dies with it, and that path can no longer be
  // opened.
  EXPECT_EQ(before->GetAttributes(&attributes), TransferResult::kNotConnected);
  EXPECT_EQ(bus.Open(normalPath), nullptr);

  monitor->Unplug();
  EXPECT_TRUE(bus.ListInterfaces().empty());
  // After the plug, the monitor is listed again under its update path, with one removal and one
  // arrival event.
  monitor->Plug();
  EXPECT_EQ(bus.ListInterfaces(), std::vector<std::string>{updatePath});
  seen = Drain(bus);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].first, HidBusEventKind::kRemoval);
  EXPECT_EQ(seen[1].first, HidBusEventKind::kArrival);
}

}  // namespace
}  // namespace lf::sim
