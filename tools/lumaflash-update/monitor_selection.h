// Choosing the one monitor to update, as the selection dialog does when it has nothing to
// ask: the recorded monitor when an update is resumed, otherwise the only monitor
// connected. The chosen device stays in the connected-device list.
#pragma once

#include "base/result_codes.h"
#include "discovery/monitor_identity.h"

namespace lf::update_tool {

// The outcome of a selection that failed with a message of its own (text 600: a monitor
// is already in update mode but no update is recorded).
inline constexpr int kTextUpdateModeWithoutRecord = 600;

struct Selection {
  ResultCode code = kResultOk;
  int ownTextId = 0;  // a text shown instead of the code's message, 0 for none
};

// Sets the device of `monitor`. Fails with kErrMonitorNotFound when no candidate is
// connected and kErrSeveralMonitors when more than one is.
Selection SelectMonitor(MonitorIdentity& monitor);

}  // namespace lf::update_tool
