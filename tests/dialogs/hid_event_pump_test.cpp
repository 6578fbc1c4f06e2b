#include "dialogs/hid_event_pump.h"

#include <gtest/gtest.h>

#include "platform/hid/hid_bus.h"
#include "sim/emulated_bus.h"

namespace lf {
namespace {

// The power-cycle watch keeps its pump across showings as long as the pump still watches
// the installed bus, and builds a new one only when another bus was installed.
TEST(HidBusEventPump, KnowsWhetherItWatchesTheInstalledBus) {
  sim::EmulatedBus first;
  sim::EmulatedBus second;
  hid::InstallHidBus(&first);
  HidBusEventPump pump;
  EXPECT_TRUE(pump.WatchesCurrentBus());
  hid::InstallHidBus(&second);
  EXPECT_FALSE(pump.WatchesCurrentBus());
  hid::InstallHidBus(&first);
  EXPECT_TRUE(pump.WatchesCurrentBus());
  hid::InstallHidBus(nullptr);
}

}  // namespace
}  // namespace lf
