/*
 * Finds the USB release number behind an open character device. fstat gives its device number, and
 * libudev maps that number to a device and walks up to the enclosing usb_device. ParseBcdDevice
 * then turns that device's bcdDevice text into a 16-bit value, and any failure along the way gives
 * 0.
 */
#include "platform/linux/usb_version.h"

#include <sys/stat.h>

#include "platform/linux/udev_handle.h"

namespace lf::hid {

std::optional<std::uint16_t> ParseBcdDevice(std::string_view text) {
  if (!text.empty() && text.back() == '\n') {
    text.remove_suffix(1);
  }
  if (text.empty() || text.size() > 4) {
    return std::nullopt;
  }
  std::uint16_t value = 0;
  for (const char c : text) {
    int digit = 0;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    // At most four hex digits, so value * 16 + digit never passes 0xFFFF; "0100\n" goes 0, 1, 16,
    // 256 and gives 0x0100.
    value = static_cast<std::uint16_t>(value * 16 + digit);
  }
  return value;
}

std::uint16_t UsbVersionOfCharDevice(int fd) {
  struct stat st {};
  // Only a character device has an st_rdev that udev can look up as a 'c' device number.
  if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
    return 0;
  }
  UdevPtr context(udev_new());
  if (context == nullptr) {
    return 0;
  }
  UdevDevicePtr device(udev_device_new_from_devnum(context.get(), 'c', st.st_rdev));
  if (device == nullptr) {
    return 0;
  }
  // The parent is owned by the child device.
  udev_device* usb =
      udev_device_get_parent_with_subsystem_devtype(device.get(), "usb", "usb_device");
  const char* text = usb == nullptr ? nullptr : udev_device_get_sysattr_value(usb, "bcdDevice");
  if (text == nullptr) {
    return 0;
  }
  return ParseBcdDevice(text).value_or(0);
}

}  // namespace lf::hid
