// The HID bus: which HID interfaces are present, opening one, and their arrivals and
// removals. One process-wide bus is in use at a time: the Linux bus in the program, the
// emulated bus in tests and in the demo.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/hid/hid_transport.h"

namespace lf::hid {

enum class HidBusEventKind { kArrival, kRemoval };

struct HidBusEvent {
  HidBusEventKind kind = HidBusEventKind::kArrival;
  // The interface's path, as ListInterfaces gives it.
  std::string path;
  // A text naming the interface that contains "VID_xxxx&PID_xxxx" (four upper-case hex
  // digits each) built from the device's IDs.
  std::string interfaceText;
};

// A present interface that the calling user may not open.
struct RefusedInterface {
  std::string path;           // as ListInterfaces gives it
  std::string interfaceText;  // contains "VID_xxxx&PID_xxxx", as in HidBusEvent
  std::string reason;         // why the open was refused, for example "Permission denied"
};

class HidBus {
 public:
  virtual ~HidBus() = default;

  // The paths of every present HID interface (one per top-level collection), in a stable
  // order.
  virtual std::vector<std::string> ListInterfaces() = 0;

  // Opens an interface by path; null when it is gone or cannot be opened.
  virtual std::unique_ptr<HidTransport> Open(const std::string& path) = 0;

  // The present interfaces whose device node the calling user's rights do not open, so
  // that a tool can name them instead of reporting no device; none on a bus without
  // access rights.
  virtual std::vector<RefusedInterface> RefusedInterfaces() { return {}; }

  // Arrival and removal events are queued by the bus and handed to the handler only from
  // DispatchEvents, on the thread that calls it (the GUI thread, or a test). EventFd is a
  // descriptor that becomes readable while events wait, for an event loop to watch; -1
  // when the bus has none.
  using EventHandler = std::function<void(const HidBusEvent&)>;
  virtual void SetEventHandler(EventHandler handler) = 0;
  virtual int EventFd() const = 0;
  virtual void DispatchEvents() = 0;
};

// The process-wide bus. Until a bus is installed, the platform's own bus is used.
HidBus& GetHidBus();

// Installs a bus in place of the platform's (tests, the demo); null restores the platform
// bus. The caller keeps ownership and keeps the bus alive while it is installed.
void InstallHidBus(HidBus* bus);

// The bus InstallHidBus put in place; null while the platform's own bus is in use.
HidBus* InstalledHidBus();

}  // namespace lf::hid
