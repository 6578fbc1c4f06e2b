// Which connected monitors a command is for when several may be connected: the one with
// --serial S, every one with --all, otherwise the only one. With several connected and no
// --serial the tool lists them and stops (status 7): it never guesses.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/lumaflash-update/monitor_list.h"

namespace lf::update_tool {

struct MonitorChoice {
  std::optional<int> exitStatus;  // set: stop with this status, the reason already printed
  std::string message;            // that reason, for a JSON summary
  std::vector<ListedMonitor> monitors;
};

// The monitors in normal operation that can be told apart (their serial number is read),
// in the bus's order.
std::vector<ListedMonitor> NormalMonitors();

MonitorChoice ChooseMonitors(const std::string& serial, bool all);

// Lists `monitors` and says that one must be chosen; the exit status (7).
int RefuseToGuess(const std::vector<ListedMonitor>& monitors, std::string* message);

}  // namespace lf::update_tool
