#include "dialogs/discovery_power_cycle_watch.h"

#include "device/monitor_entry.h"

namespace lf {

DiscoveryPowerCycleWatch::~DiscoveryPowerCycleWatch() {
  UnregisterArrivalNotification();
}

ResultCode DiscoveryPowerCycleWatch::RegisterArrivalNotification(
    std::function<void(int change)> onChange) {
  const ResultCode result = RegisterHidArrivalNotification(this);
  if (result != kResultOk)
    return result;
  onChange_ = std::move(onChange);
  pump_ = std::make_unique<HidBusEventPump>();
  return kResultOk;
}

void DiscoveryPowerCycleWatch::UnregisterArrivalNotification() {
  UnregisterHidArrivalNotification(this);
  onChange_ = nullptr;
  pump_.reset();
}

int DiscoveryPowerCycleWatch::FindMonitorByIdentity(const std::string& model,
                                                    const std::string& serial) {
  return lf::FindMonitorByIdentity(model, serial);
}

void DiscoveryPowerCycleWatch::OnDeviceChange(std::uint32_t event,
                                              const DeviceInterfaceBroadcast& header) {
  if (onChange_)
    onChange_(ClassifyDeviceChange(event, &header));
}

}  // namespace lf
