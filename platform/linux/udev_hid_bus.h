// The Linux HID bus: hidraw nodes found through libudev, one interface per top-level
// collection of each node's descriptor, and arrival/removal events from a udev monitor
// whose descriptor is the bus's EventFd. When no udev daemon runs (a bare system or a test
// VM), the monitor listens to the kernel's own events instead.
// ListInterfaces may run on any thread (a worker refreshing the device list) while
// DispatchEvents runs on the GUI thread: one mutex guards the udev objects, the known nodes
// and the handler, and the handler is called with it released, so that it may list again.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/hid/hid_bus.h"
#include "platform/linux/udev_handle.h"

namespace lf::hid {

// What the bus knows of one hidraw node.
struct HidrawNodeInfo {
  std::string node;                // "/dev/hidraw3"
  std::vector<std::string> paths;  // one per top-level collection
  std::string interfaceText;       // contains "VID_xxxx&PID_xxxx"
};

class UdevHidBus : public HidBus {
 public:
  UdevHidBus();
  ~UdevHidBus() override = default;

  std::vector<std::string> ListInterfaces() override;
  std::unique_ptr<HidTransport> Open(const std::string& path) override;
  std::vector<RefusedInterface> RefusedInterfaces() override;
  void SetEventHandler(EventHandler handler) override;
  int EventFd() const override;
  void DispatchEvents() override;

 private:
  std::vector<std::string> ListInterfacesLocked();
  std::vector<HidBusEvent> ReceiveEventsLocked();
  void Remember(const HidrawNodeInfo& info);

  std::mutex mutex_;
  UdevPtr udev_;
  UdevMonitorPtr monitor_;
  EventHandler handler_;
  std::map<std::string, HidrawNodeInfo> known_;  // by node
};

// Reads a hidraw device's node, descriptor-derived paths and interface text; false when the
// device has no node.
bool DescribeHidrawDevice(udev_device* device, HidrawNodeInfo* info);

// "VID_1D50&PID_0002" from the HID_ID property text "0003:00001D50:00000002"; empty when the
// text is not of that form.
std::string InterfaceTextFromHidId(const char* hidId);

}  // namespace lf::hid
