#include "tools/lumaflash-update/monitor_selection.h"

#include <vector>

#include "discovery/device_class.h"
#include "discovery/device_list.h"
#include "discovery/monitor_entry.h"

namespace lf::update_tool {

namespace {

// The normal-mode monitors whose identity can be read.
std::vector<MonitorEntry> NormalMonitors() {
  std::vector<MonitorEntry> entries;
  const std::size_t count = AddDevices(kClassNormal);
  for (std::size_t i = 0; i < count; ++i) {
    MonitorEntry entry;
    if (GetDevice(kClassNormal, i, &entry.device) == kResultOk &&
        ReadMonitorEntry(entry.device, &entry)) {
      entries.push_back(entry);
    }
  }
  return entries;
}

// A loader that shows itself as the normal product with the update-mode version number;
// the last one listed, none when there is none.
CHidWin* NormalProductInUpdateMode() {
  CHidWin* found = nullptr;
  CHidWin* device = nullptr;
  for (std::size_t i = 0; GetDevice(kClassNormal, i, &device) == kResultOk; ++i) {
    if (device->GetVersionNumber() == kUpdateModeVersionNumber) {
      found = device;
    }
  }
  return found;
}

// The monitor of an interrupted update that left it running its loader. Another monitor in
// normal operation is never taken for it: the update would send that one into its loader.
Selection SelectUpdateModeMonitor(MonitorIdentity& monitor) {
  AddDevices(kClassAll);
  const std::size_t count = CountUpdateModeDevices();
  if (count != 1) {
    return {count == 0 ? kErrMonitorNotFound : kErrSeveralMonitors};
  }
  CHidWin* device = nullptr;
  if (GetDevice(kClassUpdateMode, 0, &device) != kResultOk) {
    device = NormalProductInUpdateMode();
  }
  if (device == nullptr) {
    return {kErrFailed};
  }
  monitor.SetDevice(device);
  return {};
}

// The recorded monitor of an interrupted update, by model and serial number. Counting the
// update-mode devices refreshes the list, which deletes the object of a monitor that has
// just gone: the device is looked up again after the count, never kept across it.
Selection SelectKnownMonitor(MonitorIdentity& monitor) {
  const std::string model = monitor.GetModelName();
  const std::string serial = monitor.GetSerialNumber();
  if (FindConnectedMonitor(model, serial) == nullptr) {
    return {kErrMonitorNotFound};
  }
  if (CountUpdateModeDevices() >= 1) {
    return {kErrSeveralMonitors};
  }
  CHidWin* device = FindConnectedMonitor(model, serial);
  if (device == nullptr) {
    return {kErrMonitorNotFound};
  }
  monitor.SetDevice(device);
  return {};
}

// The only monitor connected.
Selection SelectOnlyMonitor(MonitorIdentity& monitor) {
  if (CountUpdateModeDevices() > 0) {
    return {kErrMonitorNotFound, kTextUpdateModeWithoutRecord};
  }
  const std::vector<MonitorEntry> entries = NormalMonitors();
  if (entries.size() != 1) {
    return {entries.empty() ? kErrMonitorNotFound : kErrSeveralMonitors};
  }
  monitor.SetDevice(entries.front().device);
  return {};
}

}  // namespace

Selection SelectMonitor(MonitorIdentity& monitor) {
  // Every device is opened afresh.
  RemoveDevices(kClassAll);
  if (monitor.kind() == MonitorIdentity::kKindUpdateMode) {
    return SelectUpdateModeMonitor(monitor);
  }
  if (!monitor.GetModelName().empty() && !monitor.GetSerialNumber().empty()) {
    return SelectKnownMonitor(monitor);
  }
  return SelectOnlyMonitor(monitor);
}

}  // namespace lf::update_tool
