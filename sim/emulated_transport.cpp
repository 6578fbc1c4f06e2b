/*
 * Forwards each call to the monitor for the connection opened at epoch_ in mode_. The attribute,
 * descriptor, string and input calls first ask the monitor whether that epoch is still its
 * connection, so once the monitor has left the bus the handle keeps answering kNotConnected.
 * Feature transfers pass the epoch on, and the monitor checks it itself.
 */
#include "sim/emulated_transport.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace lf::sim {

EmulatedTransport::EmulatedTransport(std::shared_ptr<EmulatedMonitor> monitor, MonitorMode mode,
                                     std::uint64_t epoch)
    : monitor_(std::move(monitor)), mode_(mode), epoch_(epoch) {}

hid::TransferResult EmulatedTransport::GetAttributes(hid::HidAttributes* attributes) {
  if (!monitor_->IsConnection(epoch_)) {
    return hid::TransferResult::kNotConnected;
  }
  *attributes = monitor_->PresentationOf(mode_).attributes;
  return hid::TransferResult::kOk;
}

hid::TransferResult EmulatedTransport::GetReportDescriptor(std::vector<std::uint8_t>* descriptor) {
  if (!monitor_->IsConnection(epoch_)) {
    return hid::TransferResult::kNotConnected;
  }
  *descriptor = monitor_->LayoutOf(mode_).Descriptor();
  return hid::TransferResult::kOk;
}

hid::TransferResult EmulatedTransport::GetStrings(std::string* product, std::string* serial) {
  if (!monitor_->IsConnection(epoch_)) {
    return hid::TransferResult::kNotConnected;
  }
  *product = monitor_->Config().model;
  *serial = monitor_->Config().serial;
  return hid::TransferResult::kOk;
}

hid::TransferResult EmulatedTransport::GetFeature(std::span<std::uint8_t> report,
                                                  std::size_t* received) {
  // The layout follows the mode fixed when the connection was opened, not the mode the monitor is
  // in now.
  return monitor_->GetFeature(epoch_, monitor_->LayoutOf(mode_), report, received);
}

hid::TransferResult EmulatedTransport::SetFeature(std::span<const std::uint8_t> report) {
  return monitor_->SetFeature(epoch_, monitor_->LayoutOf(mode_), report);
}

hid::TransferResult EmulatedTransport::ReadInput(std::span<std::uint8_t> /*report*/, int timeoutMs,
                                                 std::size_t* received) {
  *received = 0;
  if (!monitor_->IsConnection(epoch_)) {
    return hid::TransferResult::kNotConnected;
  }
  // This sleeps in real time, not on the platform clock. The clamp turns a negative timeout into
  // no wait and caps any longer one at 50 ms.
  std::this_thread::sleep_for(std::chrono::milliseconds(std::clamp(timeoutMs, 0, 50)));
  return hid::TransferResult::kTimeout;
}

}  // namespace lf::sim
