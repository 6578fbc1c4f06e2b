// What the power-cycle dialog needs to see its monitor come back: device-change
// notifications for its window, classified as the arrival or removal of a maker device,
// and a search of the connected monitors by model and serial number. Monitor discovery
// provides these; the dialog sees them only through this interface.
#pragma once

#include <functional>
#include <string>

#include "base/result_codes.h"

namespace lf {

inline constexpr int kMonitorArrived = 0;
inline constexpr int kMonitorRemoved = 1;
inline constexpr int kOtherDeviceChange = 2;

class PowerCycleWatch {
 public:
  virtual ~PowerCycleWatch() = default;

  // From now on every device change reaches onChange, already classified (kMonitorArrived,
  // kMonitorRemoved, kOtherDeviceChange), on the GUI thread.
  virtual ResultCode RegisterArrivalNotification(std::function<void(int change)> onChange) = 0;
  virtual void UnregisterArrivalNotification() = 0;

  // 1 when a connected monitor in normal operation has exactly this model and serial.
  virtual int FindMonitorByIdentity(const std::string& model, const std::string& serial) = 0;
};

// What the dialog needs from its owner (the main window): the identity of the monitor that
// was updated.
class SelectedMonitorSource {
 public:
  virtual std::string SelectedModelName() = 0;
  virtual std::string SelectedSerialNumber() = 0;

 protected:
  SelectedMonitorSource() = default;
  SelectedMonitorSource(const SelectedMonitorSource&) = default;
  SelectedMonitorSource& operator=(const SelectedMonitorSource&) = default;
  ~SelectedMonitorSource() = default;
};

}  // namespace lf
