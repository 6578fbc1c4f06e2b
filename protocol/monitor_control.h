// Single monitor commands outside the settings and channels: the handshake that wakes the
// settings array, the identify mark shown on the screen, and the end of block mode.
#pragma once

#include "base/result_codes.h"
#include "device/hid_device.h"

namespace lf {

// Only with the handshake (else kErrMissingUsage). When the handshake value reads 1, writes
// 2 and waits for the monitor to clear it to 0: up to 20 reads, 1000 ms after each read
// that was not 0. A value that never clears, or a failed exchange: kErrNoResponse.
ResultCode RunHandshake(CHidDevice* device);

// Shows (on) or hides the mark the monitor uses to tell the user which screen is meant.
ResultCode SetIdentifyMark(CHidDevice* device, bool on);

// Ends block mode. 0, or kErrFailed when there is no device or the write failed; callers
// check HasBlockChannel first.
ResultCode FinishBlockMode(CHidDevice* device);

}  // namespace lf
