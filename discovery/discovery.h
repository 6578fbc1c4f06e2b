// Finding the maker's monitors among the HID interfaces of the machine: every present
// interface is opened (without read or write rights), and the ones of the asked vendors and
// products become CHidWin objects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "device/hid_record.h"
#include "device/hid_win.h"

namespace lf {

using DeviceList = std::vector<std::unique_ptr<CHidWin>>;

// One record per present interface of the process-wide bus, in the bus's order; a record
// whose open failed is kept, marked as not opened. False when the enumeration itself
// failed.
bool EnumerateHidInterfaces(std::vector<std::unique_ptr<HidDeviceRecord>>* records);

// Whether a device of the list has this path (byte for byte).
bool HoldsPath(const DeviceList& devices, const std::string& path);

// Appends to target the newly found devices of the given vendors and products (null: any).
// An interface whose path is already held in target, or was found earlier in this pass,
// is closed again, unless the held object's device is no longer connected: paths are
// reused, so that object is deleted from target and the interface found anew. A product-6 interface
// is further sorted by its update-mode marker: with kClassProduct6 alone in classFlags it passes
// only without the marker, with kClassUpdateMode alone only with it. Returns target's size.
std::size_t DiscoverDevices(const std::vector<std::uint16_t>* vendorIds,
                            const std::vector<std::uint16_t>* productIds, DeviceList* target,
                            std::uint32_t classFlags);

}  // namespace lf
