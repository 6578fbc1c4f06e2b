#include "platform/linux/usb_version.h"

#include <sys/stat.h>

#include <cstdlib>

#include "platform/linux/udev_handle.h"

namespace lf::hid {

std::uint16_t UsbVersionOfCharDevice(int fd) {
  struct stat st {};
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
  char* end = nullptr;
  const unsigned long value = std::strtoul(text, &end, 16);
  return end != text && value <= 0xFFFF ? static_cast<std::uint16_t>(value) : 0;
}

}  // namespace lf::hid
