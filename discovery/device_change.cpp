/*
 * Keeps a process-wide registry of windows that hear of HID interface arrivals and removals.
 * Registering a window installs DeliverHidBusEvent as the bus's handler. That handler turns each
 * bus event into an arrival or removal code with an interface header and hands it to each window
 * still registered. ClassifyDeviceChange then lets a window tell the maker's devices from others
 * by the vendor IDs written in the interface name.
 */
#include "discovery/device_change.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

#include "build_settings.h"

namespace lf {

namespace {

std::vector<HidChangeReceiver*>& Receivers() {
  static std::vector<HidChangeReceiver*> receivers;
  return receivers;
}

bool IsRegistered(HidChangeReceiver* window) {
  const auto& receivers = Receivers();
  return std::find(receivers.begin(), receivers.end(), window) != receivers.end();
}

// Takes the name by value so that it can upper-case its own copy. For example, a vendor ID of
// 0x00AB is formatted as "VID_00AB", and a name holding "vid_00ab" matches once upper-cased.
bool NamesMakerDevice(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  for (const std::uint16_t vendorId : kMakerVendorIds) {
    char text[16];
    std::snprintf(text, sizeof text, "VID_%04X", static_cast<unsigned>(vendorId));
    if (name.find(text) != std::string::npos) {
      return true;
    }
  }
  return false;
}

}  // namespace

int ClassifyDeviceChange(std::uint32_t event, const DeviceInterfaceBroadcast* header) {
  if (header == nullptr || header->deviceType != kDeviceTypeInterface ||
      !NamesMakerDevice(header->name)) {
    return kChangeOther;
  }
  if (event == kDeviceArrival) {
    return kChangeArrival;
  }
  if (event == kDeviceRemoveComplete) {
    return kChangeRemoval;
  }
  return kChangeOther;
}

ResultCode RegisterHidArrivalNotification(HidChangeReceiver* window) {
  if (window == nullptr) {
    return kErrInvalid;
  }
  if (IsRegistered(window)) {
    return kErrWrongKind;
  }
  // The handler is installed on every successful registration, not only the first.
  hid::GetHidBus().SetEventHandler(DeliverHidBusEvent);
  Receivers().push_back(window);
  return kResultOk;
}

void UnregisterHidArrivalNotification(HidChangeReceiver* window) {
  auto& receivers = Receivers();
  receivers.erase(std::remove(receivers.begin(), receivers.end(), window), receivers.end());
}

void DeliverHidBusEvent(const hid::HidBusEvent& event) {
  const std::uint32_t code =
      event.kind == hid::HidBusEventKind::kArrival ? kDeviceArrival : kDeviceRemoveComplete;
  const DeviceInterfaceBroadcast header{kDeviceTypeInterface, event.interfaceText};
  // A receiver may register or leave while it handles the event: walk a copy.
  const std::vector<HidChangeReceiver*> receivers = Receivers();
  for (HidChangeReceiver* receiver : receivers) {
    // Skips a window that a receiver earlier in this walk unregistered, so no event reaches a
    // window that has left.
    if (IsRegistered(receiver)) {
      receiver->OnDeviceChange(code, header);
    }
  }
}

}  // namespace lf
