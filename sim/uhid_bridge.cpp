#include "sim/uhid_bridge.h"

#include <poll.h>

#include <vector>

namespace lf::sim {
namespace {

constexpr int kPollMs = 50;

}  // namespace

bool UhidBridge::CreateDevice(const std::string& path, std::string* error) {
  std::unique_ptr<hid::HidTransport> transport = bus_.Open(path);
  if (transport == nullptr) {
    return true;  // it left again before it could be served; its removal follows
  }
  // The kernel shows the monitor's product and serial strings as the device's name and
  // unique ID.
  std::string name;
  std::string uniq;
  if (transport->GetStrings(&name, &uniq) != hid::TransferResult::kOk) {
    name = "Emulated monitor";
  }
  std::unique_ptr<UhidDevice> device =
      UhidDevice::Create(std::move(transport), name, path, uniq, error);
  if (device == nullptr) {
    return false;
  }
  devices_[path] = std::move(device);
  return true;
}

bool UhidBridge::Start(std::string* error) {
  bus_.SetEventHandler([](const hid::HidBusEvent&) {});
  bus_.DispatchEvents();  // the arrivals of what is present now are covered by the list
  for (const std::string& path : bus_.ListInterfaces()) {
    if (!CreateDevice(path, error)) {
      devices_.clear();
      return false;
    }
  }
  bus_.SetEventHandler([this](const hid::HidBusEvent& event) { Follow(event); });
  stop_ = false;
  thread_ = std::thread([this] { Serve(); });
  return true;
}

void UhidBridge::Stop() {
  stop_ = true;
  if (thread_.joinable()) {
    thread_.join();
  }
  bus_.SetEventHandler(nullptr);
  devices_.clear();
}

std::string UhidBridge::LastError() {
  std::lock_guard lock(errorMutex_);
  return lastError_;
}

void UhidBridge::Follow(const hid::HidBusEvent& event) {
  // A removal destroys the device; an arrival replaces whatever was served under the path,
  // because an interface that comes back is a new connection.
  devices_.erase(event.path);
  std::string error;
  if (event.kind == hid::HidBusEventKind::kArrival && !CreateDevice(event.path, &error)) {
    std::lock_guard lock(errorMutex_);
    lastError_ = error;
  }
}

void UhidBridge::Serve() {
  while (!stop_) {
    std::vector<pollfd> fds;
    std::vector<UhidDevice*> served;
    fds.push_back({bus_.EventFd(), POLLIN, 0});
    for (const auto& [path, device] : devices_) {
      fds.push_back({device->Fd(), POLLIN, 0});
      served.push_back(device.get());
    }
    if (poll(fds.data(), fds.size(), kPollMs) <= 0) {
      continue;
    }
    // Requests first: a device that the bus events below destroy must not be touched after.
    for (std::size_t i = 0; i < served.size(); ++i) {
      if ((fds[i + 1].revents & POLLIN) != 0 && !served[i]->ServeOne()) {
        std::lock_guard lock(errorMutex_);
        lastError_ = "reading /dev/uhid failed";
      }
    }
    if ((fds[0].revents & POLLIN) != 0) {
      bus_.DispatchEvents();
    }
  }
}

}  // namespace lf::sim
