// Emulated monitors the tool's own demo never makes (one that needs a power cycle, two at
// once, one that loses power), on an emulated bus in virtual time so that the protocol's
// waits pass at once; the power cycle is done to the first monitor.
#pragma once

#include <memory>

#include "discovery/device_class.h"
#include "discovery/device_list.h"
#include "platform/clock.h"
#include "platform/hid/hid_bus.h"
#include "session/emulated_session.h"
#include "sim/emulated_bus.h"
#include "tools/lumaflash-update/emulated_power_cycle.h"

namespace lf::update_tool {

class VirtualMonitorSetup : public PowerCycle {
 public:
  explicit VirtualMonitorSetup(
      const sim::MonitorConfig& config = EmulatedSession::DemoMonitorConfig())
      : monitor_(bus_.AddMonitor(config)), powerCycle_(*monitor_) {
    hid::InstallHidBus(&bus_);
  }
  ~VirtualMonitorSetup() override {
    // The connected-device list holds connections into this bus.
    RemoveDevices(kClassAll);
    hid::InstallHidBus(nullptr);
  }

  bool AwaitMonitorBack(const std::string& model, const std::string& serial) override {
    return powerCycle_.AwaitMonitorBack(model, serial);
  }

  sim::EmulatedBus& bus() { return bus_; }
  sim::EmulatedMonitor& monitor() { return *monitor_; }

 private:
  ScopedVirtualClock clock_;
  sim::EmulatedBus bus_;
  std::shared_ptr<sim::EmulatedMonitor> monitor_;
  EmulatedPowerCycle powerCycle_;
};

}  // namespace lf::update_tool
