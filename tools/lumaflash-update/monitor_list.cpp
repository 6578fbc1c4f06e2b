/*
 * Enumerates the monitors on the HID bus, in normal operation and in update mode, and prints them.
 * ListMonitors clears the discovery list, fills it, reads each device's model, serial and version
 * where it can, and clears the list again, so callers start and end with an empty list.
 * PrintMonitorList prints the result as JSON or as one text line per monitor.
 */
#include "tools/lumaflash-update/monitor_list.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "discovery/device_class.h"
#include "discovery/device_list.h"
#include "discovery/monitor_entry.h"
#include "discovery/monitor_identity.h"
#include "session/version_text.h"
#include "text/terminal_text.h"
#include "text/text_catalogue.h"
#include "tools/lumaflash-update/exit_status.h"
#include "tools/lumaflash-update/monitor_access.h"

namespace lf::update_tool {

namespace {

constexpr std::uint16_t kTextNormal = 1151;
constexpr std::uint16_t kTextUpdateMode = 1152;

bool InUpdateMode(CHidWin* device) {
  const std::uint16_t product = device->GetProductId();
  // A product other than the normal one counts as update mode. So does the normal product
  // reporting the update-mode version number.
  return product != kProductNormal || device->GetVersionNumber() == kUpdateModeVersionNumber;
}

}  // namespace

std::vector<ListedMonitor> ListMonitors() {
  RemoveDevices(kClassAll);
  AddDevices(kClassNormal);
  CountUpdateModeDevices();  // adds the update-mode interfaces that carry the marker
  std::vector<ListedMonitor> monitors;
  CHidWin* device = nullptr;
  // Indexes until GetDevice fails. A device whose entry or version cannot be read is still listed,
  // with those fields empty.
  for (std::size_t i = 0; GetDevice(kClassAll, i, &device) == kResultOk; ++i) {
    ListedMonitor listed;
    MonitorEntry entry;
    if (ReadMonitorEntry(device, &entry)) {
      listed.model = entry.model;
      listed.serial = entry.serial;
    }
    VersionText digits{};
    if (ReadVersionDigits(device, &digits) == kResultOk) {
      listed.version = FormatVersion(digits.data());
    }
    listed.updateMode = InUpdateMode(device);
    listed.path = device->DevicePath();
    monitors.push_back(std::move(listed));
  }
  RemoveDevices(kClassAll);
  return monitors;
}

int PrintMonitorList(bool json) {
  const std::vector<ListedMonitor> monitors = ListMonitors();
  if (json) {
    nlohmann::json list = nlohmann::json::array();
    for (const ListedMonitor& m : monitors) {
      list.push_back({{"model", m.model},
                      {"serial", m.serial},
                      {"version", m.version},
                      {"mode", m.updateMode ? "update" : "normal"},
                      {"path", m.path}});
    }
    // Bytes that are not UTF-8 are replaced rather than refused.
    std::printf("%s\n", list.dump(2, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
  }
  // With --json the empty array has already been printed before this report. The status is 0
  // whether or not a monitor was found.
  if (monitors.empty()) {
    ReportNoMonitor();
    return kExitOk;
  }
  if (!json) {
    for (const ListedMonitor& m : monitors) {
      std::printf("%s (S/N:%s)  %s  %s  %s\n", EscapeControls(m.model).c_str(),
                  EscapeControls(m.serial).c_str(), EscapeControls(m.version).c_str(),
                  LoadText(m.updateMode ? kTextUpdateMode : kTextNormal).c_str(),
                  EscapeControls(m.path).c_str());
    }
  }
  return kExitOk;
}

}  // namespace lf::update_tool
