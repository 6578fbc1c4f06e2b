// Windows registered for device changes hear the bus's arrivals and removals, once each.
#include <gtest/gtest.h>

#include "discovery/device_change.h"
#include "tests/discovery/discovery_fixture.h"

namespace lf::testing {
namespace {

struct Window : HidChangeReceiver {
  // Records the classification of every broadcast received, in order.
  void OnDeviceChange(std::uint32_t event, const DeviceInterfaceBroadcast& header) override {
    seen.push_back(ClassifyDeviceChange(event, &header));
  }
  std::vector<int> seen;
};

class ArrivalNotificationTest : public DiscoveryTest {
 protected:
  // Both windows are unregistered so that the registry is left with no pointer to a destroyed
  // member.
  ~ArrivalNotificationTest() override {
    UnregisterHidArrivalNotification(&first_);
    UnregisterHidArrivalNotification(&second_);
  }
  Window first_;
  Window second_;
};

TEST_F(ArrivalNotificationTest, RegisteredWindowsHearMakerArrivalsAndRemovals) {
  EXPECT_EQ(RegisterHidArrivalNotification(&first_), kResultOk);
  EXPECT_EQ(RegisterHidArrivalNotification(&second_), kResultOk);
  // A window already registered is refused, so it is told about each change once.
  EXPECT_EQ(RegisterHidArrivalNotification(&first_), kErrWrongKind);
  EXPECT_EQ(RegisterHidArrivalNotification(nullptr), kErrInvalid);

  auto monitor = bus_.AddMonitor();
  bus_.AddNonMakerDevice();
  bus_.DispatchEvents();
  monitor->Unplug();
  bus_.DispatchEvents();
  // The non-maker device is still broadcast, but it is classified as other.
  const std::vector<int> expected = {kChangeArrival, kChangeOther, kChangeRemoval};
  EXPECT_EQ(first_.seen, expected) << "registered twice, told once";
  EXPECT_EQ(second_.seen, expected);

  UnregisterHidArrivalNotification(&first_);
  monitor->Plug();
  bus_.DispatchEvents();
  EXPECT_EQ(first_.seen.size(), 3u) << "a window that left hears nothing more";
  EXPECT_EQ(second_.seen.back(), kChangeArrival);
}

}  // namespace
}  // namespace lf::testing
