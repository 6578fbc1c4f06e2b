// The power-cycle dialog's view of monitor discovery: the device-change notifications of
// the process-wide HID bus, classified, and the search of the connected monitors.
#pragma once

#include <memory>

#include "dialogs/hid_event_pump.h"
#include "dialogs/power_cycle_watch.h"
#include "discovery/device_change.h"

namespace lf {

class DiscoveryPowerCycleWatch : public PowerCycleWatch, public HidChangeReceiver {
 public:
  DiscoveryPowerCycleWatch() = default;
  DiscoveryPowerCycleWatch(const DiscoveryPowerCycleWatch&) = delete;
  DiscoveryPowerCycleWatch& operator=(const DiscoveryPowerCycleWatch&) = delete;
  ~DiscoveryPowerCycleWatch() override;

  ResultCode RegisterArrivalNotification(std::function<void(int change)> onChange) override;
  void UnregisterArrivalNotification() override;
  int FindMonitorByIdentity(const std::string& model, const std::string& serial) override;

  void OnDeviceChange(std::uint32_t event, const DeviceInterfaceBroadcast& header) override;

 private:
  std::function<void(int)> onChange_;
  std::unique_ptr<HidBusEventPump> pump_;
};

}  // namespace lf
