#include "discovery/discovery.h"

#include <algorithm>

#include "discovery/device_class.h"
#include "platform/hid/hid_bus.h"
#include "protocol/monitor_usages.h"
#include "protocol/usage_access.h"

namespace lf {

namespace {

bool Contains(const std::vector<std::uint16_t>* ids, std::uint16_t id) {
  return ids == nullptr || std::find(ids->begin(), ids->end(), id) != ids->end();
}

// Paths are reused: Linux hands a returning device a free hidraw number, often the one it
// had before. A held object under the path whose device has gone is deleted, so that the
// interface now there is taken as new instead of being closed as a duplicate.
void DropGoneObjectAt(DeviceList* devices, const std::string& path) {
  const auto held = std::find_if(devices->begin(), devices->end(), [&path](const auto& device) {
    return device->DevicePath() == path;
  });
  if (held != devices->end() && !(*held)->IsConnected()) {
    devices->erase(held);
  }
}

// Product 6 is shown both by monitors in update mode (with the marker) and by other
// devices (without it); the class flags say which of them are wanted.
bool PassesMarkerTest(CHidWin* device, std::uint32_t classFlags) {
  const bool wantsWithout = (classFlags & kClassProduct6) != 0;
  const bool wantsWith = (classFlags & kClassUpdateMode) != 0;
  if (wantsWithout == wantsWith) {
    return true;
  }
  const bool marker = IsUsagePresent(device, usage::kPageChannel, usage::kUpdateModeMarker);
  return wantsWith ? marker : !marker;
}

bool PassesProductTest(CHidWin* device, const std::vector<std::uint16_t>* productIds,
                       std::uint32_t classFlags) {
  const std::uint16_t product = device->GetProductId();
  if (!Contains(productIds, product)) {
    return false;
  }
  return product != kProductWithMarker || PassesMarkerTest(device, classFlags);
}

// The opened records as devices, less the ones target or an earlier record already holds.
// Objects of target whose device has gone make way for the interface under their path.
DeviceList OpenCandidates(DeviceList* target) {
  std::vector<std::unique_ptr<HidDeviceRecord>> records;
  DeviceList candidates;
  if (!EnumerateHidInterfaces(&records)) {
    return candidates;
  }
  for (auto& record : records) {
    if (!record->IsOpen()) {
      continue;
    }
    auto device = std::make_unique<CHidWin>(std::move(record));
    DropGoneObjectAt(target, device->DevicePath());
    if (!HoldsPath(*target, device->DevicePath()) && !HoldsPath(candidates, device->DevicePath())) {
      candidates.push_back(std::move(device));
    }
  }
  return candidates;
}

}  // namespace

bool HoldsPath(const DeviceList& devices, const std::string& path) {
  return std::any_of(devices.begin(), devices.end(),
                     [&path](const auto& device) { return device->DevicePath() == path; });
}

bool EnumerateHidInterfaces(std::vector<std::unique_ptr<HidDeviceRecord>>* records) {
  if (records == nullptr) {
    return false;
  }
  records->clear();
  for (const std::string& path : hid::GetHidBus().ListInterfaces()) {
    auto record = std::make_unique<HidDeviceRecord>();
    OpenHidRecord(record.get(), path, false, false);
    records->push_back(std::move(record));
  }
  return true;
}

std::size_t DiscoverDevices(const std::vector<std::uint16_t>* vendorIds,
                            const std::vector<std::uint16_t>* productIds, DeviceList* target,
                            std::uint32_t classFlags) {
  if (target == nullptr) {
    return 0;
  }
  for (auto& candidate : OpenCandidates(target)) {
    if (Contains(vendorIds, candidate->GetVendorId()) &&
        PassesProductTest(candidate.get(), productIds, classFlags)) {
      target->push_back(std::move(candidate));
    }
  }
  return target->size();
}

}  // namespace lf
