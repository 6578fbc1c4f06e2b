// Finding the monitor of an update again after its connection may have changed (a failed
// attempt, a switch into or out of its loader): an object kept from before may have been
// deleted by the connected-device list, so the monitor is looked up afresh.
#pragma once

#include <string_view>

#include "device/hid_win.h"

namespace lf {

// The list is brought in line with the bus first. Then: the normal-mode monitor with
// exactly this model and serial; else the only monitor in update mode (a loader does not
// tell its identity); else null. Several monitors in update mode give null, so that the
// update never goes to a monitor it cannot tell apart.
CHidWin* RefindMonitor(std::string_view model, std::string_view serial);

}  // namespace lf
