// After the transfer: the monitor must report the version the update was to produce.
#pragma once

#include <string_view>

#include "base/result_codes.h"
#include "device/hid_device.h"

namespace lf {

// Reads the monitor's version digits (up to 15 attempts, 1000 ms apart; when all fail, the
// last code) and compares each group of target that is not "00000" with the monitor's:
// kErrVersionMismatch when one differs.
ResultCode VerifyVersion(CHidDevice* device, std::string_view target);

// True when every group of target other than "00000" equals the same group of actual.
bool VersionMatchesTarget(std::string_view target, std::string_view actual);

}  // namespace lf
