// One row of the monitor selection: the device with the model name and serial number its
// identity control holds, and the search for a monitor by both (used to re-find a monitor
// after it was power-cycled).
#pragma once

#include <string>
#include <string_view>

#include "device/hid_device.h"
#include "device/hid_win.h"

namespace lf {

struct MonitorEntry {
  CHidWin* device = nullptr;  // not owned
  std::string model;
  std::string serial;
};

// Reads the first 32 bytes of the identity control. The model runs from byte 8 up to the
// first NUL or space; the serial is bytes 0 to 7 as they are. False when the read failed;
// an identity with no end to its model gives true and leaves the texts untouched.
bool ReadMonitorEntry(CHidDevice* device, MonitorEntry* entry);

// 1 when a connected normal-mode monitor has exactly this model and serial, else 0.
int FindMonitorByIdentity(std::string_view model, std::string_view serial);

// The list's first normal-mode device with exactly this model and serial (devices found on
// the bus are added first); null when there is none. Anything that refreshes the list may
// delete the device, so a caller looks it up again after such a call rather than keeping it.
CHidWin* FindConnectedMonitor(std::string_view model, std::string_view serial);

}  // namespace lf
