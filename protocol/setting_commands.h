// The five monitor settings the update saves, changes and restores. Each is a 0/1 value; a
// read leaves the caller's value unchanged when the monitor reports anything else. Every
// failed exchange gives kErrNoResponse.
#pragma once

#include <cstdint>

#include "base/result_codes.h"
#include "device/hid_device.h"

namespace lf {

// Setting B8. A successful write waits 4000 ms when v is 1, 1000 ms otherwise.
ResultCode ReadSettingB8(CHidDevice* device, std::int32_t* value);
ResultCode WriteSettingB8(CHidDevice* device, std::int32_t v);

// Setting 54: its own value, or else bit 0x20 of the settings word (set means 0).
ResultCode ReadSetting54(CHidDevice* device, std::int32_t* value);
ResultCode WriteSetting54(CHidDevice* device, std::int32_t v);

// Setting 53: its own value (writes take only 0 or 1), or else bit 0x10 of the settings
// word (set means 0).
ResultCode ReadSetting53(CHidDevice* device, std::int32_t* value);
ResultCode WriteSetting53(CHidDevice* device, std::int32_t v);

// Setting 45: its own value; a monitor without it reads as 0. Writes go to the value, or
// else as 1200 / 0 to the A4 value, or nowhere.
ResultCode ReadSetting45(CHidDevice* device, std::int32_t* value);
ResultCode WriteSetting45(CHidDevice* device, std::int32_t v);

// Setting 22: byte 0 of the 64-byte settings array, read as the whole byte so that a
// restore gives the monitor back exactly what it had; only with the handshake (else
// kErrMissingUsage). A write replaces byte 0 with the low byte of v and keeps the rest.
ResultCode ReadSetting22(CHidDevice* device, std::int32_t* value);
ResultCode WriteSetting22(CHidDevice* device, std::int32_t v);

}  // namespace lf
