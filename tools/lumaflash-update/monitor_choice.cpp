/*
 * Picks the monitors a command acts on from the normal-mode monitors on the bus. ChooseMonitors
 * returns either the monitors to use or an exit status with its message, which it has already
 * printed on standard error. RefuseToGuess prints each candidate and then the several-monitors
 * text.
 */
#include "tools/lumaflash-update/monitor_choice.h"

#include <cstdio>

#include "text/terminal_text.h"
#include "text/text_catalogue.h"
#include "text/text_format.h"
#include "tools/lumaflash-update/exit_status.h"
#include "tools/lumaflash-update/monitor_access.h"

namespace lf::update_tool {

namespace {

constexpr std::uint16_t kTextNoMonitor = 1102;
constexpr std::uint16_t kTextNoSuchSerial = 1500;
constexpr std::uint16_t kTextSeveral = 1501;

MonitorChoice Stop(int status, std::string message) {
  return {status, std::move(message), {}};
}

}  // namespace

std::vector<ListedMonitor> NormalMonitors() {
  std::vector<ListedMonitor> normal;
  for (ListedMonitor& monitor : ListMonitors()) {
    // Monitors in update mode, or with no serial or model read, are left out. They can neither be
    // picked by serial nor counted as another candidate.
    if (!monitor.updateMode && !monitor.serial.empty() && !monitor.model.empty()) {
      normal.push_back(std::move(monitor));
    }
  }
  return normal;
}

int RefuseToGuess(const std::vector<ListedMonitor>& monitors, std::string* message) {
  for (const ListedMonitor& m : monitors) {
    std::fprintf(stderr, "  %s (S/N:%s)  %s\n", EscapeControls(m.model).c_str(),
                 EscapeControls(m.serial).c_str(), EscapeControls(m.version).c_str());
  }
  *message = LoadText(kTextSeveral);
  std::fprintf(stderr, "%s\n", message->c_str());
  return kExitSeveralMonitors;
}

MonitorChoice ChooseMonitors(const std::string& serial, bool all) {
  std::vector<ListedMonitor> monitors = NormalMonitors();
  // The serial is looked up before the empty and several checks. An unknown serial stops with the
  // no-monitor status even when other monitors are connected, and a match returns only that
  // monitor.
  if (!serial.empty()) {
    for (const ListedMonitor& m : monitors) {
      if (m.serial == serial) {
        return {std::nullopt, {}, {m}};
      }
    }
    const std::string message = FormatText(LoadText(kTextNoSuchSerial), {serial});
    std::fprintf(stderr, "%s\n", EscapeControls(message).c_str());
    return Stop(kExitNoMonitor, message);
  }
  if (monitors.empty()) {
    ReportNoMonitor();
    return Stop(kExitNoMonitor, LoadText(kTextNoMonitor));
  }
  if (monitors.size() > 1 && !all) {
    MonitorChoice choice;
    choice.exitStatus = RefuseToGuess(monitors, &choice.message);
    return choice;
  }
  return {std::nullopt, {}, std::move(monitors)};
}

}  // namespace lf::update_tool
