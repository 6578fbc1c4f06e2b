// Device-change notifications: windows register to hear when HID interfaces arrive or leave,
// and classify each event as the arrival or removal of a maker device, or something else.
// Events come from the process-wide HID bus and are delivered on the thread that
// dispatches the bus's events (the GUI thread).
#pragma once

#include <cstdint>
#include <string>

#include "base/result_codes.h"
#include "platform/hid/hid_bus.h"

namespace lf {

inline constexpr std::uint32_t kDeviceArrival = 0x8000;
inline constexpr std::uint32_t kDeviceRemoveComplete = 0x8004;
// The device type of a header that names a device interface.
inline constexpr std::uint32_t kDeviceTypeInterface = 5;

// The header that comes with a device-change event.
struct DeviceInterfaceBroadcast {
  std::uint32_t deviceType = kDeviceTypeInterface;
  // Names the interface; contains "VID_xxxx&PID_xxxx" for a HID interface.
  std::string name;
};

inline constexpr int kChangeArrival = 0;
inline constexpr int kChangeRemoval = 1;
inline constexpr int kChangeOther = 2;

// kChangeArrival or kChangeRemoval for an interface of one of the maker's vendor IDs (the
// name is compared without regard to case), kChangeOther for anything else, including no
// header or a header of another device type.
int ClassifyDeviceChange(std::uint32_t event, const DeviceInterfaceBroadcast* header);

// A window that wants to hear of arrivals and removals.
class HidChangeReceiver {
 public:
  virtual ~HidChangeReceiver() = default;
  virtual void OnDeviceChange(std::uint32_t event, const DeviceInterfaceBroadcast& header) = 0;
};

// Registers a window and connects the process-wide bus's events to the registered windows.
// Null: kErrInvalid; a window registered already: kErrWrongKind (nothing changes).
ResultCode RegisterHidArrivalNotification(HidChangeReceiver* window);

// A window that is destroyed must leave the registry first, so that no event reaches it
// afterwards.
void UnregisterHidArrivalNotification(HidChangeReceiver* window);

// Hands one bus event to every registered window, in the order they registered.
void DeliverHidBusEvent(const hid::HidBusEvent& event);

}  // namespace lf
