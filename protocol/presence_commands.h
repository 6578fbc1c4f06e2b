// Which optional controls a monitor offers. Each test is true when the control is declared
// by the monitor, false when it is not or there is no device.
#pragma once

#include "base/result_codes.h"
#include "device/hid_device.h"

namespace lf {

// The monitor takes firmware and version blocks through the block channel.
bool HasBlockChannel(CHidDevice* device);
// The monitor has the handshake value and the 64-byte settings array.
bool HasHandshake(CHidDevice* device);
// Setting 54 is a value of its own (else it is bit 0x20 of the settings word).
bool HasSetting54(CHidDevice* device);
// Setting 45 is a value of its own.
bool HasSetting45(CHidDevice* device);
// Setting 45 is expressed through the 0xA4 value.
bool HasSettingA4(CHidDevice* device);
// Setting 53 is a value of its own (else it is bit 0x10 of the settings word).
bool HasSetting53(CHidDevice* device);

// *updateMode tells whether the monitor runs its loader (it declares the update-mode
// marker). A query that fails other than with "not declared" gives kErrNoResponse.
ResultCode IsUpdateMode(CHidDevice* device, bool* updateMode);

}  // namespace lf
