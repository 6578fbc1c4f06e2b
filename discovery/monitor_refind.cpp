#include "discovery/monitor_refind.h"

#include "discovery/device_class.h"
#include "discovery/device_list.h"
#include "discovery/monitor_entry.h"

namespace lf {

namespace {

// The only monitor in update mode: an update-mode interface, or a normal product that
// shows the update-mode version number.
CHidWin* OnlyUpdateModeMonitor() {
  if (CountUpdateModeDevices() != 1) {
    return nullptr;
  }
  CHidWin* device = nullptr;
  if (GetDevice(kClassUpdateMode, 0, &device) == kResultOk) {
    return device;
  }
  for (std::size_t i = 0; GetDevice(kClassNormal, i, &device) == kResultOk; ++i) {
    if (device->GetVersionNumber() == kUpdateModeVersionNumber) {
      return device;
    }
  }
  return nullptr;
}

}  // namespace

CHidWin* RefindMonitor(std::string_view model, std::string_view serial) {
  RefreshDevices();
  if (CHidWin* device = FindConnectedMonitor(model, serial)) {
    return device;
  }
  return OnlyUpdateModeMonitor();
}

}  // namespace lf
