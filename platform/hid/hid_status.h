// Status values of the HID parser's usage functions. The numbers are the ones the layers
// above were written against: success is 0x00110000, failures carry the 0xC011xxxx form.
#pragma once

#include <cstdint>

namespace lf::hid {

using HidStatus = std::uint32_t;

inline constexpr HidStatus kHidStatusSuccess = 0x00110000;
inline constexpr HidStatus kHidStatusNull = 0x80110001;
inline constexpr HidStatus kHidStatusInvalidPreparsedData = 0xC0110001;
inline constexpr HidStatus kHidStatusInvalidReportType = 0xC0110002;
inline constexpr HidStatus kHidStatusInvalidReportLength = 0xC0110003;
inline constexpr HidStatus kHidStatusUsageNotFound = 0xC0110004;
inline constexpr HidStatus kHidStatusValueOutOfRange = 0xC0110005;
inline constexpr HidStatus kHidStatusBadLogPhyValues = 0xC0110006;
inline constexpr HidStatus kHidStatusBufferTooSmall = 0xC0110007;
inline constexpr HidStatus kHidStatusInternalError = 0xC0110008;
inline constexpr HidStatus kHidStatusIncompatibleReportId = 0xC011000A;
inline constexpr HidStatus kHidStatusNotValueArray = 0xC011000B;
inline constexpr HidStatus kHidStatusIsValueArray = 0xC011000C;
inline constexpr HidStatus kHidStatusReportDoesNotExist = 0xC0110010;

}  // namespace lf::hid
