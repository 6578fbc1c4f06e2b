// The user's power cycle, done to an emulated monitor: its mains switch is flipped and the
// tool waits on the program's clock until the monitor is back.
#pragma once

#include "sim/emulated_monitor.h"
#include "tools/lumaflash-update/power_cycle.h"

namespace lf::update_tool {

class EmulatedPowerCycle : public PowerCycle {
 public:
  explicit EmulatedPowerCycle(sim::EmulatedMonitor& monitor) : monitor_(monitor) {}
  bool AwaitMonitorBack(const std::string& model, const std::string& serial) override;

 private:
  sim::EmulatedMonitor& monitor_;
};

}  // namespace lf::update_tool
