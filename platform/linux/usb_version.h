// The release number (bcdDevice) of the USB device a character device belongs to.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace lf::hid {

// 0 when the device has no USB parent or the number cannot be read.
std::uint16_t UsbVersionOfCharDevice(int fd);

// The bcdDevice attribute as sysfs shows it: one to four hex digits, optionally followed by
// a line end ("0100\n"). Anything else, including an empty text, gives nothing.
std::optional<std::uint16_t> ParseBcdDevice(std::string_view text);

}  // namespace lf::hid
