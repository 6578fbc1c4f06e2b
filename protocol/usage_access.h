// The ways a monitor command touches one control: presence and byte-length queries, 32-bit
// value reads and writes, and array reads and writes with an explicit byte count. Reads and
// writes answer 0 or kErrNoResponse, so that a command can pass the code straight up.
#pragma once

#include <cstdint>

#include "base/result_codes.h"
#include "device/hid_device.h"

namespace lf {

// The value-capability query: *present is true when the query succeeded, or answered
// kErrNotFound, with its "not found" flag clear. Returns the query's own code.
ResultCode QueryUsagePresence(CHidDevice* device, std::uint16_t page, std::uint16_t usage,
                              bool* present);
// True when the device declares the control; false for no device.
bool IsUsagePresent(CHidDevice* device, std::uint16_t page, std::uint16_t usage);

// The byte length of a value array (bit size times report count, divided by 8). Returns the
// query's own code; *byteLength is 0 unless the query gave a length, and never negative.
ResultCode QueryByteLength(CHidDevice* device, std::uint16_t page, std::uint16_t usage,
                           std::int32_t* byteLength);

// The 32-bit value, through the item tables or else the raw 5-byte form.
ResultCode ReadValue(CHidDevice* device, std::uint16_t page, std::uint16_t usage,
                     std::uint32_t* value);
ResultCode WriteValue(CHidDevice* device, std::uint16_t page, std::uint16_t usage,
                      std::uint32_t value);

// length bytes of the control's value, from offset 0 of buffer.
ResultCode ReadArray(CHidDevice* device, std::uint16_t page, std::uint16_t usage,
                     std::uint8_t* buffer, std::uint32_t length);
ResultCode WriteArray(CHidDevice* device, std::uint16_t page, std::uint16_t usage,
                      const std::uint8_t* data, std::uint32_t length);

}  // namespace lf
