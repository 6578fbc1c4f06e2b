// The emulated HID bus: the interfaces of the emulated monitors (and of non-maker devices)
// that are on it now, each under a stable path, and their arrivals and removals. Install it
// with hid::InstallHidBus in place of the platform's bus.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/hid/hid_bus.h"
#include "sim/emulated_monitor.h"

namespace lf::sim {

class EmulatedBus : public hid::HidBus {
 public:
  EmulatedBus();
  ~EmulatedBus() override;
  EmulatedBus(const EmulatedBus&) = delete;
  EmulatedBus& operator=(const EmulatedBus&) = delete;

  // Connects a monitor (powered and plugged in): its normal interface arrives at once.
  std::shared_ptr<EmulatedMonitor> AddMonitor(const MonitorConfig& config = {});
  // A HID device of another vendor (product 2, the monitor's descriptor), which filtering
  // must leave out.
  std::shared_ptr<EmulatedMonitor> AddNonMakerDevice(std::uint16_t vendorId = 0x1209);

  // The path an interface of a monitor of this bus has whenever it is present.
  std::string PathOf(const EmulatedMonitor& monitor, MonitorMode mode) const;

  std::vector<std::string> ListInterfaces() override;
  std::unique_ptr<hid::HidTransport> Open(const std::string& path) override;
  void SetEventHandler(EventHandler handler) override;
  int EventFd() const override { return eventFd_; }
  void DispatchEvents() override;

 private:
  struct Interface {
    std::shared_ptr<EmulatedMonitor> monitor;
    MonitorMode mode;
    std::string interfaceText;
  };

  void OnPresence(std::size_t index, const Presentation& presentation, bool present);
  static std::string Path(std::size_t index, MonitorMode mode);

  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<EmulatedMonitor>> monitors_;
  std::map<std::string, Interface> present_;  // by path; paths sort in a stable order
  std::deque<hid::HidBusEvent> events_;
  EventHandler handler_;
  int eventFd_ = -1;
};

}  // namespace lf::sim
