// Serves the monitors of an emulated bus as kernel HID devices: every interface present on
// the bus becomes a uhid device, destroyed when the interface leaves and created again when
// it comes back (in either mode), so that programs reach the emulated monitor through
// /dev/hidrawN like a monitor on USB. The bridge takes the bus's event handler.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "sim/emulated_bus.h"
#include "sim/uhid_device.h"

namespace lf::sim {

class UhidBridge {
 public:
  explicit UhidBridge(EmulatedBus& bus) : bus_(bus) {}
  ~UhidBridge() { Stop(); }
  UhidBridge(const UhidBridge&) = delete;
  UhidBridge& operator=(const UhidBridge&) = delete;

  // Creates the devices of the interfaces present now and starts serving on a thread of
  // its own; false with *error when the first device cannot be created.
  bool Start(std::string* error);
  // Stops serving and destroys every device.
  void Stop();
  // The last problem met while serving (empty when none).
  std::string LastError();

 private:
  void Serve();
  void Follow(const hid::HidBusEvent& event);
  bool CreateDevice(const std::string& path, std::string* error);

  EmulatedBus& bus_;
  std::map<std::string, std::unique_ptr<UhidDevice>> devices_;  // by bus path
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex errorMutex_;
  std::string lastError_;
};

}  // namespace lf::sim
