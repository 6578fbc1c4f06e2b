/*
 * Holds the process-wide device list and answers class queries over it. Each query turns the class
 * flags into product IDs and matches devices by product ID alone. AddDevices and RefreshDevices
 * fill the list through DiscoverDevices, and CountUpdateModeDevices builds on both.
 */
#include "discovery/device_list.h"

#include <algorithm>
#include <vector>

#include "build_settings.h"
#include "discovery/device_class.h"
#include "discovery/discovery.h"

namespace lf {

namespace {

DeviceList& ConnectedDevices() {
  static DeviceList devices;
  return devices;
}

const std::vector<std::uint16_t>& MakerVendorIds() {
  static const std::vector<std::uint16_t> ids(kMakerVendorIds.begin(), kMakerVendorIds.end());
  return ids;
}

// Only the product ID is compared. A product-6 device therefore counts in every class that lists
// product 6, whether or not it carries the marker.
bool InClass(CHidWin& device, const std::vector<std::uint16_t>& products) {
  return std::find(products.begin(), products.end(), device.GetProductId()) != products.end();
}

template <typename Predicate>
void DeleteIf(DeviceList* devices, Predicate predicate) {
  devices->erase(std::remove_if(devices->begin(), devices->end(),
                                [&predicate](auto& device) { return predicate(*device); }),
                 devices->end());
}

}  // namespace

std::size_t AddDevices(std::uint32_t classFlags) {
  const std::vector<std::uint16_t> products = ProductIdsForClass(classFlags);
  DiscoverDevices(&MakerVendorIds(), &products, &ConnectedDevices(), classFlags);
  return CountDevices(classFlags);
}

std::size_t CountDevices(std::uint32_t classFlags) {
  const std::vector<std::uint16_t> products = ProductIdsForClass(classFlags);
  const DeviceList& devices = ConnectedDevices();
  return static_cast<std::size_t>(
      std::count_if(devices.begin(), devices.end(),
                    [&products](const auto& d) { return InClass(*d, products); }));
}

// position counts only class members. For example, with the list [A(2), B(6), C(2)] and
// kClassNormal, index 1 gives C.
ResultCode GetDevice(std::uint32_t classFlags, std::size_t index, CHidWin** out) {
  if (out == nullptr) {
    return kErrFailed;
  }
  const std::vector<std::uint16_t> products = ProductIdsForClass(classFlags);
  std::size_t position = 0;
  for (const auto& device : ConnectedDevices()) {
    if (!InClass(*device, products)) {
      continue;
    }
    if (position == index) {
      *out = device.get();
      return kResultOk;
    }
    ++position;
  }
  return kErrFailed;
}

ResultCode RemoveDevices(std::uint32_t classFlags) {
  const std::vector<std::uint16_t> products = ProductIdsForClass(classFlags);
  DeleteIf(&ConnectedDevices(), [&products](CHidWin& device) { return InClass(device, products); });
  return kResultOk;
}

std::size_t RefreshDevices() {
  const std::vector<std::uint16_t> normalProducts = ProductIdsForClass(kClassNormal);
  DeviceList present;
  const std::size_t count =
      DiscoverDevices(&MakerVendorIds(), &normalProducts, &present, kClassNormal);

  DeviceList& devices = ConnectedDevices();
  // First drops objects of any class whose device has gone. Then it drops product-2 objects whose
  // path the fresh scan no longer shows.
  DeleteIf(&devices, [](CHidWin& device) { return !device.IsConnected(); });
  DeleteIf(&devices, [&present](CHidWin& device) {
    return device.GetProductId() == kProductNormal && !HoldsPath(present, device.DevicePath());
  });
  // Each present device whose path is not held yet moves into the list and leaves a null entry
  // behind in present.
  for (auto& device : present) {
    if (!HoldsPath(devices, device->DevicePath())) {
      devices.push_back(std::move(device));
    }
  }
  // What is left in present (interfaces the list already holds) is closed here.
  return count;
}

std::size_t CountUpdateModeDevices() {
  const std::size_t normal = RefreshDevices();
  std::size_t count = 0;
  // RefreshDevices returns the number of normal-class interfaces on the bus, and GetDevice indexes
  // normal devices in list order.
  for (std::size_t i = 0; i < normal; ++i) {
    CHidWin* device = nullptr;
    if (GetDevice(kClassNormal, i, &device) == kResultOk &&
        device->GetVersionNumber() == kUpdateModeVersionNumber) {
      ++count;
    }
  }
  // Adds product-14 devices and marked product-6 devices, counted over the whole list after
  // discovery.
  return count + AddDevices(kClassUpdateMode);
}

}  // namespace lf
