// Switching the monitor into its loader (update mode) and back. The monitor leaves the bus
// and comes back as another interface, so each switch returns the device object to use
// from then on.
#pragma once

#include "device/hid_device.h"
#include "protocol/progress.h"

namespace lf {

// Returns the update-mode device, device itself when it already runs its loader, or null
// when the request failed or no single update-mode interface showed up within ten minutes.
// The wait moves the progress bar back and forth by 100 steps every ten seconds.
CHidDevice* EnterUpdateMode(CHidDevice* device, ProgressCallback callback, ProgressRecord* record);

// Restarts the loader and returns the normal-mode device that appeared (removing the
// update-mode interfaces from the device list), device itself when it is not in update
// mode, or null when no new normal-mode interface appeared within five seconds.
CHidDevice* LeaveUpdateMode(CHidDevice* device, ProgressCallback callback, ProgressRecord* record);

// True when device is an object of the connected-device list (devices that left the bus
// are deleted by its refresh, so a pointer held across a refresh must be checked).
bool IsListedDevice(const CHidDevice* device);

}  // namespace lf
