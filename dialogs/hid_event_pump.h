// Keeps the process-wide HID bus's arrival and removal events flowing while a window that
// listens to them is open: the GUI event loop watches the bus's descriptor and hands the
// waiting events to the registered windows.
#pragma once

#include <QSocketNotifier>
#include <memory>

namespace lf {

namespace hid {
class HidBus;
}

class HidBusEventPump {
 public:
  HidBusEventPump();
  HidBusEventPump(const HidBusEventPump&) = delete;
  HidBusEventPump& operator=(const HidBusEventPump&) = delete;
  ~HidBusEventPump();

  // Pauses or resumes the pumping. Safe from inside an event the pump delivered, where
  // destroying the pump would not be.
  void SetActive(bool active);
  // True while this pump watches the bus that is installed now.
  bool WatchesCurrentBus() const;

 private:
  const hid::HidBus* bus_;
  int fd_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace lf
