#include "tools/lumaflash-update/emulated_power_cycle.h"

#include <cstdint>

#include "discovery/monitor_entry.h"
#include "platform/clock.h"

namespace lf::update_tool {

namespace {

// How long the emulated monitor may take to come back after its power cycle.
constexpr std::int64_t kPowerCycleWaitMs = 60000;
constexpr std::int64_t kPowerCycleStepMs = 1000;

}  // namespace

bool EmulatedPowerCycle::AwaitMonitorBack(const std::string& model, const std::string& serial) {
  monitor_.PowerCycle();
  for (std::int64_t waited = 0; waited <= kPowerCycleWaitMs; waited += kPowerCycleStepMs) {
    if (FindMonitorByIdentity(model, serial) == 1) {
      return true;
    }
    SleepMs(kPowerCycleStepMs);
  }
  return false;
}

}  // namespace lf::update_tool
