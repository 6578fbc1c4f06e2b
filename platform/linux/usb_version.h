// The release number (bcdDevice) of the USB device a character device belongs to.
#pragma once

#include <cstdint>

namespace lf::hid {

// 0 when the device has no USB parent or the number cannot be read.
std::uint16_t UsbVersionOfCharDevice(int fd);

}  // namespace lf::hid
