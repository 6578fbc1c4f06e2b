// The user's part after an update whose monitor did not come back from its loader by
// itself: the monitor is power-cycled, and the tool waits until a monitor in normal
// operation with the same model and serial number is connected again.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace lf::update_tool {

class PowerCycle {
 public:
  virtual ~PowerCycle() = default;
  // True once the monitor is back; false when it did not come back in time.
  virtual bool AwaitMonitorBack(const std::string& model, const std::string& serial) = 0;
};

// A real monitor: the user is told to power-cycle it, and the HID bus's arrival events are
// watched for up to timeoutMs of real time, or until stopWanted says the user gave up
// (asked at least once a second).
class UserPowerCycle : public PowerCycle {
 public:
  UserPowerCycle(std::int64_t timeoutMs, std::function<bool()> stopWanted)
      : timeoutMs_(timeoutMs), stopWanted_(std::move(stopWanted)) {}
  bool AwaitMonitorBack(const std::string& model, const std::string& serial) override;

 private:
  std::int64_t timeoutMs_;
  std::function<bool()> stopWanted_;
};

}  // namespace lf::update_tool
