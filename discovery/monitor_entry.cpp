#include "discovery/monitor_entry.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "discovery/device_class.h"
#include "discovery/device_list.h"
#include "protocol/monitor_usages.h"
#include "protocol/usage_access.h"

namespace lf {

namespace {

constexpr std::uint32_t kEntryBytes = 32;
constexpr std::size_t kSerialBytes = 8;

}  // namespace

bool ReadMonitorEntry(CHidDevice* device, MonitorEntry* entry) {
  if (device == nullptr || entry == nullptr) {
    return false;
  }
  std::array<std::uint8_t, kEntryBytes> identity{};
  if (Failed(ReadArray(device, usage::kPageIdentity, usage::kIdentity, identity.data(),
                       kEntryBytes))) {
    return false;
  }
  for (std::size_t end = kSerialBytes; end < identity.size(); ++end) {
    if (identity[end] == 0 || identity[end] == ' ') {
      entry->model.assign(identity.begin() + kSerialBytes,
                          identity.begin() + static_cast<std::ptrdiff_t>(end));
      // The serial ends at its first NUL, as the identity read by ReadSerialNumber does, so
      // that a short serial recorded in a backup record matches the listed monitor.
      const auto serialEnd = std::find(identity.begin(), identity.begin() + kSerialBytes, 0);
      entry->serial.assign(identity.begin(), serialEnd);
      break;
    }
  }
  return true;
}

int FindMonitorByIdentity(std::string_view model, std::string_view serial) {
  return FindConnectedMonitor(model, serial) != nullptr ? 1 : 0;
}

CHidWin* FindConnectedMonitor(std::string_view model, std::string_view serial) {
  // An identity that could not be read is empty; it must not match a monitor whose own
  // identity could not be read either.
  if (model.empty()) {
    return nullptr;
  }
  const std::size_t count = AddDevices(kClassNormal);
  for (std::size_t i = 0; i < count; ++i) {
    CHidWin* device = nullptr;
    if (GetDevice(kClassNormal, i, &device) != kResultOk) {
      continue;
    }
    MonitorEntry entry;
    entry.device = device;
    if (ReadMonitorEntry(device, &entry) && entry.model == model && entry.serial == serial) {
      return device;
    }
  }
  return nullptr;
}

}  // namespace lf
