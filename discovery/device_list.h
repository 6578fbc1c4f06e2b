// The process-wide list of connected monitors. The list owns its CHidWin objects: removing
// an entry deletes the object and closes its device. Devices are appended at the end and
// indices count only the devices of the asked class, in list order. The list has no lock:
// one thread at a time uses it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/result_codes.h"
#include "device/hid_win.h"

namespace lf {

// Discovers the maker's devices of the class that the list does not hold yet, appends
// them, and returns how many devices of the class the list holds. An object whose device
// has gone, and whose path a present interface now has, is replaced by a new object at the
// end.
std::size_t AddDevices(std::uint32_t classFlags);

// The number of list devices whose product ID belongs to the class.
std::size_t CountDevices(std::uint32_t classFlags);

// The index-th list device of the class (from 0). kErrFailed when there is none or out is
// null; out is then left as it was.
ResultCode GetDevice(std::uint32_t classFlags, std::size_t index, CHidWin** out);

// Deletes every list device of the class; 0.
ResultCode RemoveDevices(std::uint32_t classFlags);

// Brings the list in line with the bus: devices that left are deleted (also of other
// classes), normal-class devices that arrived are appended; a device that stays keeps its
// object. Returns the number of normal-class interfaces present.
std::size_t RefreshDevices();

// Monitors in update mode: normal-class interfaces with version number 40000 plus the
// update-mode class (product 14, product 6 with the marker).
std::size_t CountUpdateModeDevices();

}  // namespace lf
