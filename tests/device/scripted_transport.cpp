#include "tests/device/scripted_transport.h"

#include <algorithm>
#include <chrono>

namespace lf::testing {

void ScriptedDevice::PushInput(Bytes report) {
  std::lock_guard lock(mutex);
  inputs.push_back(std::move(report));
  // Wakes every ReadInput blocked on this device; each one rechecks its predicate under the lock.
  inputArrived.notify_all();
}

void ScriptedDevice::Unplug() {
  std::lock_guard lock(mutex);
  gone = true;
  // From here on, feature gets (still logged) and sets return kNotConnected. Inputs already queued
  // are still handed out first, because ReadInput only reports kNotConnected once the queue is
  // empty.
  getResult = setResult = hid::TransferResult::kNotConnected;
  inputArrived.notify_all();
}

hid::TransferResult ScriptedTransport::GetAttributes(hid::HidAttributes* attributes) {
  *attributes = device_->attributes;
  return hid::TransferResult::kOk;
}

hid::TransferResult ScriptedTransport::GetReportDescriptor(std::vector<std::uint8_t>* descriptor) {
  *descriptor = device_->descriptor;
  return hid::TransferResult::kOk;
}

hid::TransferResult ScriptedTransport::GetFeature(std::span<std::uint8_t> report,
                                                  std::size_t* received) {
  *received = 0;
  if (report.empty()) {
    return hid::TransferResult::kFailed;
  }
  Bytes asked(report.begin(), report.end());
  // Everything after the ID byte is zeroed, so the log records only the ID and the buffer length,
  // whatever the caller's buffer held.
  std::fill(asked.begin() + 1, asked.end(), std::uint8_t{0});
  device_->log.push_back({Transfer::kGet, asked});
  // The injected result is checked after logging, so failed gets still appear in the log.
  if (device_->getResult != hid::TransferResult::kOk) {
    return device_->getResult;
  }
  const auto answer = device_->features.find(report[0]);
  if (answer == device_->features.end()) {
    return hid::TransferResult::kFailed;
  }
  // The answer is cut to the caller's buffer, then shortened. Example: buffer 8, answer 5,
  // shortenAnswersBy 2 gives n = 5, then 3 bytes copied and received.
  std::size_t n = std::min(report.size(), answer->second.size());
  // The inner min keeps the unsigned n from wrapping when the shortening exceeds the answer; n
  // then becomes 0.
  n -= std::min(n, device_->shortenAnswersBy);
  std::copy_n(answer->second.begin(), n, report.begin());
  *received = n;
  return hid::TransferResult::kOk;
}

hid::TransferResult ScriptedTransport::SetFeature(std::span<const std::uint8_t> report) {
  // The set is logged before the result is returned, so sets that fail are recorded too.
  device_->log.push_back({Transfer::kSet, Bytes(report.begin(), report.end())});
  return device_->setResult;
}

hid::TransferResult ScriptedTransport::ReadInput(std::span<std::uint8_t> report, int timeoutMs,
                                                 std::size_t* received) {
  *received = 0;
  std::unique_lock lock(device_->mutex);
  // wait_for with a predicate returns false only if neither an unplug nor an input has happened by
  // the timeout; a 0 ms timeout checks once without waiting.
  if (!device_->inputArrived.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                      [&] { return device_->gone || !device_->inputs.empty(); })) {
    return hid::TransferResult::kTimeout;
  }
  // Woken by an unplug with nothing queued.
  if (device_->inputs.empty()) {
    return hid::TransferResult::kNotConnected;
  }
  const Bytes next = std::move(device_->inputs.front());
  device_->inputs.pop_front();
  *received = std::min(report.size(), next.size());
  std::copy_n(next.begin(), *received, report.begin());
  return hid::TransferResult::kOk;
}

std::vector<std::string> ScriptedBus::ListInterfaces() {
  std::vector<std::string> paths;
  // std::map iterates in key order, so the paths come out sorted.
  for (const auto& entry : devices) {
    paths.push_back(entry.first);
  }
  return paths;
}

std::unique_ptr<hid::HidTransport> ScriptedBus::Open(const std::string& path) {
  // Counted before the lookup, so failed opens count as well.
  ++opens;
  const auto found = devices.find(path);
  if (found == devices.end() || found->second->gone) {
    return nullptr;
  }
  return std::make_unique<ScriptedTransport>(found->second);
}

}  // namespace lf::testing
