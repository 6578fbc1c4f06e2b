// The built-in emulated monitor: one monitor that fits the sample update file, on an
// emulated HID bus installed in place of the real one, in virtual time so that the
// protocol's waits pass at once.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/clock.h"
#include "sim/emulated_bus.h"
#include "tools/lumaflash-update/power_cycle.h"

namespace lf::update_tool {

// The emulated monitor's defaults, taking sub-image 1 in 512-byte blocks: the progress
// range the updater sets before it starts counts sub-image 1 in 512-byte steps, so with
// this block size the progress line ends at 100 %.
sim::MonitorConfig DemoMonitorConfig();

class EmulatedMonitorSetup : public PowerCycle {
 public:
  // The default configuration is the one the sample update file is packed for.
  explicit EmulatedMonitorSetup(const sim::MonitorConfig& config = DemoMonitorConfig());
  ~EmulatedMonitorSetup() override;
  EmulatedMonitorSetup(const EmulatedMonitorSetup&) = delete;
  EmulatedMonitorSetup& operator=(const EmulatedMonitorSetup&) = delete;

  // Power-cycles the emulated monitor, as the user would, and lets virtual time run until
  // it is back.
  bool AwaitMonitorBack(const std::string& model, const std::string& serial) override;

  // Virtual milliseconds since the setup was made.
  std::int64_t ElapsedMs();

  sim::EmulatedBus& bus() { return bus_; }
  sim::EmulatedMonitor& monitor() { return *monitor_; }

 private:
  ScopedVirtualClock clock_;
  sim::EmulatedBus bus_;
  std::shared_ptr<sim::EmulatedMonitor> monitor_;
};

// True when the real HID bus has a maker monitor (in normal operation or update mode).
bool RealBusHasMonitor();

}  // namespace lf::update_tool
