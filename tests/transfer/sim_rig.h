// A test bench with one emulated monitor on the emulated bus, in virtual time: the
// connected-device list sees the monitor through the real descriptor, CHidWin and the item
// tables, exactly as it sees a monitor on hidraw.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "device/hid_device.h"
#include "platform/clock.h"
#include "sim/emulated_bus.h"
#include "sim/monitor_config.h"

namespace lf::test {

class SimRig {
 public:
  explicit SimRig(const sim::MonitorConfig& config = {});
  ~SimRig();
  SimRig(const SimRig&) = delete;
  SimRig& operator=(const SimRig&) = delete;

  // The monitor's normal-mode device from the connected-device list (null when absent).
  CHidDevice* NormalDevice();

  sim::EmulatedMonitor& monitor() { return *monitor_; }
  sim::EmulatedBus& bus() { return bus_; }
  VirtualClock& clock() { return clock_.clock(); }

 private:
  ScopedVirtualClock clock_;
  sim::EmulatedBus bus_;
  std::shared_ptr<sim::EmulatedMonitor> monitor_;
};

// A monitor configuration with small blocks and flash, for quick transfers.
sim::MonitorConfig SmallMonitor();
// A small monitor whose mode switches end within two seconds, for runs on the real clock.
sim::MonitorConfig QuickMonitor();

// Counts the progress function's steps from zero for the lifetime of the object.
class StepCounter {
 public:
  StepCounter();
  int Steps() const;
};

}  // namespace lf::test
