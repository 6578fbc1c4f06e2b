// The monitor settings around an update: saved into the backup record before anything
// changes, switched to the update state, and written back at the end.
#pragma once

#include "base/result_codes.h"
#include "device/hid_device.h"
#include "transfer/engine_context.h"

namespace lf {

// Reads settings 45, 53 and (with the handshake) 22 from the current device into the
// context and the backup record. Settings B8 and 54 are already in the record.
ResultCode SaveMonitorSettings(EngineContext& context);

// Puts the monitor into the state the transfer needs, stopping at the first failure.
ResultCode PrepareMonitor(CHidDevice* device);

// Writes the saved settings back to the current device, stopping at the first failure
// (setting 22's write is not checked).
ResultCode RestoreMonitorSettings(EngineContext& context);

}  // namespace lf
