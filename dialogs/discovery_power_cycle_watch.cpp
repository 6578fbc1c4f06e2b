#include "dialogs/discovery_power_cycle_watch.h"

#include "discovery/monitor_entry.h"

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
  if (pump_ == nullptr || !pump_->WatchesCurrentBus())
    pump_ = std::make_unique<HidBusEventPump>();
  pump_->SetActive(true);
  return kResultOk;
}

// Called also from inside a change this watch delivered (the dialog ends on it), so the
// pump is only paused here and the handler is not destroyed while it runs.
void DiscoveryPowerCycleWatch::UnregisterArrivalNotification() {
  UnregisterHidArrivalNotification(this);
  if (pump_ != nullptr)
    pump_->SetActive(false);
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
