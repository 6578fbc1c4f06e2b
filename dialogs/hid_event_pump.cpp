#include "dialogs/hid_event_pump.h"

#include "platform/hid/hid_bus.h"

namespace lf {

HidBusEventPump::HidBusEventPump() {
  const int fd = hid::GetHidBus().EventFd();
  if (fd < 0)
    return;
  notifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                   [] { hid::GetHidBus().DispatchEvents(); });
}

HidBusEventPump::~HidBusEventPump() = default;

void HidBusEventPump::SetActive(bool active) {
  if (notifier_ != nullptr)
    notifier_->setEnabled(active);
}

bool HidBusEventPump::WatchesCurrentBus() const {
  return fd_ == hid::GetHidBus().EventFd();
}

}  // namespace lf
