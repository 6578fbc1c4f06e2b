// What a monitor says about itself: its identity (serial number and model name), whether it
// is ready, and its three firmware version words A, B and C.
#pragma once

#include <cstdint>
#include <string>

#include "base/result_codes.h"
#include "device/hid_device.h"

namespace lf {

// The serial number (the identity's bytes 0 to 7, as they are) and the model name (from
// byte 8 up to the first NUL or space). An identity shorter than 8 bytes leaves both
// outputs unchanged and still gives 0.
ResultCode ReadIdentity(CHidDevice* device, std::string* serial, std::string* model);

// True when the status word can be read and its busy bit 0x100 is clear.
bool IsReady(CHidDevice* device);

// Version words A and B, through the block channel when the monitor has one, else from the
// version array. The monitor must be ready afterwards.
ResultCode ReadVersionWords(CHidDevice* device, std::uint16_t* a, std::uint16_t* b);

// Version word C; only monitors with the block channel have one (else kErrMissingUsage).
ResultCode ReadVersionWordC(CHidDevice* device, std::uint16_t* c);

}  // namespace lf
