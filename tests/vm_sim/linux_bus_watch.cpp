/*
 * Wraps the program's udev HID bus so the test can list, open and watch the bridged monitor. The
 * constructor's handler turns each hotplug event into a short text. Pump drains pending events
 * without blocking, so Events grows only while Pump is being called.
 */
#include "tests/vm_sim/linux_bus_watch.h"

#include <poll.h>

namespace lf::vmtest {

LinuxBusWatch::LinuxBusWatch() {
  bus_.SetEventHandler([this](const hid::HidBusEvent& event) {
    std::size_t at = event.interfaceText.find("VID_");
    std::string ids =
        at == std::string::npos ? event.interfaceText : event.interfaceText.substr(at, 17);
    events_.push_back((event.kind == hid::HidBusEventKind::kArrival ? "+" : "-") + ids);
  });
}

std::unique_ptr<hid::HidTransport> LinuxBusWatch::OpenListed(std::uint16_t vendor,
                                                             std::uint16_t product) {
  for (const std::string& path : bus_.ListInterfaces()) {
    std::unique_ptr<hid::HidTransport> transport = bus_.Open(path);
    hid::HidAttributes attributes;
    if (transport != nullptr && transport->GetAttributes(&attributes) == hid::TransferResult::kOk &&
        attributes.vendorId == vendor && attributes.productId == product) {
      return transport;
    }
  }
  return nullptr;
}

void LinuxBusWatch::Pump() {
  pollfd fd{bus_.EventFd(), POLLIN, 0};
  // With a timeout of 0, poll returns 1 only while an event is waiting; a negative EventFd skips
  // dispatch entirely.
  while (fd.fd >= 0 && poll(&fd, 1, 0) == 1) {
    bus_.DispatchEvents();
  }
}

}  // namespace lf::vmtest
