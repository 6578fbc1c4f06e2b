/*
 * Lets the GUI event loop watch the installed HID bus's event descriptor and call DispatchEvents
 * on the bus installed at that moment whenever it is readable, remembering the bus and descriptor
 * the pump was built on.
 */
#include "dialogs/hid_event_pump.h"

#include "platform/hid/hid_bus.h"

namespace lf {

HidBusEventPump::HidBusEventPump() : bus_(&hid::GetHidBus()), fd_(bus_->EventFd()) {
  // A negative descriptor leaves the pump without a notifier, so SetActive then does nothing.
  if (fd_ < 0)
    return;
  notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                   [] { hid::GetHidBus().DispatchEvents(); });
}

HidBusEventPump::~HidBusEventPump() = default;

void HidBusEventPump::SetActive(bool active) {
  if (notifier_ != nullptr)
    notifier_->setEnabled(active);
}

bool HidBusEventPump::WatchesCurrentBus() const {
  const hid::HidBus& current = hid::GetHidBus();
  return bus_ == &current && fd_ == current.EventFd();
}

}  // namespace lf
