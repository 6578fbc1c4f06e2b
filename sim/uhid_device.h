// One emulated monitor interface served as a kernel HID device through /dev/uhid: the
// kernel's feature-report requests (from hidraw and every other HID user) are answered by
// the interface's transport.
#pragma once

#include <memory>
#include <string>

#include "platform/hid/hid_transport.h"

namespace lf::sim {

class UhidDevice {
 public:
  // Creates the kernel device; null with *error set when /dev/uhid cannot be used.
  static std::unique_ptr<UhidDevice> Create(std::unique_ptr<hid::HidTransport> transport,
                                            const std::string& name, const std::string& phys,
                                            const std::string& uniq, std::string* error);
  // Destroys the kernel device (its hidraw node goes away).
  ~UhidDevice();
  UhidDevice(const UhidDevice&) = delete;
  UhidDevice& operator=(const UhidDevice&) = delete;

  // The descriptor to poll for the kernel's requests.
  int Fd() const { return fd_; }
  // Reads one request of the kernel and answers it; false when the descriptor failed.
  bool ServeOne();

 private:
  UhidDevice(int fd, std::unique_ptr<hid::HidTransport> transport);

  int fd_;
  std::unique_ptr<hid::HidTransport> transport_;
};

}  // namespace lf::sim
