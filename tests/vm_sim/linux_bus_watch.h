// The bridged monitor as the program's Linux HID bus sees it: enumeration, a feature
// transfer through the hidraw transport, and the hotplug events of its mode switches.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/udev_hid_bus.h"

namespace lf::vmtest {

class LinuxBusWatch {
 public:
  LinuxBusWatch();

  // Opens the listed interface with these IDs; null when none is listed.
  std::unique_ptr<hid::HidTransport> OpenListed(std::uint16_t vendor, std::uint16_t product);
  // Hands the waiting hotplug events to the watch; call it while waiting.
  void Pump();
  // "+VID_xxxx&PID_xxxx" for an arrival, "-..." for a removal, in the order seen.
  const std::vector<std::string>& Events() const { return events_; }

 private:
  hid::UdevHidBus bus_;
  std::vector<std::string> events_;
};

}  // namespace lf::vmtest
