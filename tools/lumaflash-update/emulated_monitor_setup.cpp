/*
 * Puts an emulated monitor on an emulated HID bus and installs that bus in place of the real one.
 * The destructor empties the device list and then uninstalls the bus. AwaitMonitorBack stands in
 * for the user's power cycle by stepping the virtual clock. RealBusHasMonitor checks the real bus
 * and leaves no devices listed.
 */
#include "tools/lumaflash-update/emulated_monitor_setup.h"

#include "discovery/device_class.h"
#include "discovery/device_list.h"
#include "discovery/monitor_entry.h"
#include "platform/hid/hid_bus.h"

namespace lf::update_tool {

namespace {

// How long the emulated monitor may take to come back after its power cycle.
constexpr std::int64_t kPowerCycleWaitMs = 60000;
// Polling every 1000 ms up to 60000 ms gives at most 61 identity lookups, and each failed lookup
// advances the virtual clock one step.
constexpr std::int64_t kPowerCycleStepMs = 1000;

}  // namespace

sim::MonitorConfig DemoMonitorConfig() {
  sim::MonitorConfig config;
  config.blockSize = 512;
  config.blockCount = 1024;
  return config;
}

EmulatedMonitorSetup::EmulatedMonitorSetup(const sim::MonitorConfig& config) {
  // The monitor is added before the bus is installed, so it is already on the bus when the bus
  // becomes the active one.
  monitor_ = bus_.AddMonitor(config);
  hid::InstallHidBus(&bus_);
}

EmulatedMonitorSetup::~EmulatedMonitorSetup() {
  // The connected-device list holds connections into this bus.
  RemoveDevices(kClassAll);
  hid::InstallHidBus(nullptr);
}

bool EmulatedMonitorSetup::AwaitMonitorBack(const std::string& model, const std::string& serial) {
  monitor_->PowerCycle();
  for (std::int64_t waited = 0; waited <= kPowerCycleWaitMs; waited += kPowerCycleStepMs) {
    if (FindMonitorByIdentity(model, serial) == 1) {
      return true;
    }
    clock_.clock().AdvanceMs(kPowerCycleStepMs);
  }
  return false;
}

std::int64_t EmulatedMonitorSetup::ElapsedMs() {
  return clock_.clock().NowMs();
}

bool RealBusHasMonitor() {
  AddDevices(kClassAll);
  const bool found = CountDevices(kClassAll) > 0 || CountUpdateModeDevices() > 0;
  RemoveDevices(kClassAll);
  return found;
}

}  // namespace lf::update_tool
