/*
 * Keeps the emulated monitors in the order they were added and maps each present interface path to
 * its monitor and mode. Each monitor's presence listener, installed in AddMonitor, calls
 * OnPresence. OnPresence updates that map, queues an arrival or removal event and bumps an
 * eventfd. DispatchEvents drains the queue and the eventfd together, then hands the events to the
 * handler outside the lock. One mutex guards all shared state.
 */
#include "sim/emulated_bus.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdio>

namespace lf::sim {

// A nonblocking counter eventfd; if it cannot be made, eventFd_ stays negative and events are only
// queued.
EmulatedBus::EmulatedBus() : eventFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

EmulatedBus::~EmulatedBus() {
  for (const std::shared_ptr<EmulatedMonitor>& monitor : monitors_) {
    // Each listener captures this, so it is cleared before the bus goes away and can no longer
    // call into it.
    monitor->SetPresenceListener(nullptr);
  }
  if (eventFd_ >= 0) {
    close(eventFd_);
  }
}

std::string EmulatedBus::Path(std::size_t index, MonitorMode mode) {
  char path[64];
  // Example: index 0 in update mode gives "emulated/hid-001-update"; the three-digit number keeps
  // the map's order equal to the order monitors were added, for up to 999 monitors.
  std::snprintf(path, sizeof path, "emulated/hid-%03zu-%s", index + 1,
                mode == MonitorMode::kNormal ? "normal" : "update");
  return path;
}

std::string EmulatedBus::PathOf(const EmulatedMonitor& monitor, MonitorMode mode) const {
  std::lock_guard lock(mutex_);
  for (std::size_t i = 0; i < monitors_.size(); ++i) {
    if (monitors_[i].get() == &monitor) {
      return Path(i, mode);
    }
  }
  return {};
}

std::shared_ptr<EmulatedMonitor> EmulatedBus::AddMonitor(const MonitorConfig& config) {
  std::shared_ptr<EmulatedMonitor> monitor = EmulatedMonitor::Create(config);
  std::size_t index;
  {
    std::lock_guard lock(mutex_);
    // The index is the monitor's position in monitors_, which only grows, so its paths stay fixed
    // for the bus's life.
    index = monitors_.size();
    monitors_.push_back(monitor);
  }
  monitor->SetPresenceListener([this, index](const Presentation& presentation, bool present) {
    OnPresence(index, presentation, present);
  });
  // OnPresence takes mutex_ itself, so the monitor's first arrival is reported here, after the
  // lock above is released; it happened during construction, when no listener was set.
  if (monitor->IsPresent()) {
    OnPresence(index, monitor->PresentationOf(monitor->Mode()), true);
  }
  return monitor;
}

std::shared_ptr<EmulatedMonitor> EmulatedBus::AddNonMakerDevice(std::uint16_t vendorId) {
  MonitorConfig config;
  config.vendorId = vendorId;
  config.serial = "00000000";
  config.model = "OTHERHID";
  return AddMonitor(config);
}

void EmulatedBus::OnPresence(std::size_t index, const Presentation& presentation, bool present) {
  const hid::HidAttributes& ids = presentation.attributes;
  char text[96];
  // Example: vendor 0x1209, product 2, index 0 in normal mode gives
  // EMULATED\VID_1209&PID_0002\1&NORMAL.
  std::snprintf(text, sizeof text, "EMULATED\\VID_%04X&PID_%04X\\%zu&%s", ids.vendorId,
                ids.productId, index + 1,
                presentation.mode == MonitorMode::kNormal ? "NORMAL" : "UPDATE");
  std::string path = Path(index, presentation.mode);
  std::lock_guard lock(mutex_);
  if (present) {
    present_[path] = Interface{monitors_[index], presentation.mode, text};
  } else {
    present_.erase(path);
  }
  events_.push_back(hid::HidBusEvent{
      present ? hid::HidBusEventKind::kArrival : hid::HidBusEventKind::kRemoval, path, text});
  if (eventFd_ >= 0) {
    std::uint64_t one = 1;
    // Adds one to the eventfd counter so a poller of EventFd wakes; a failed write is ignored.
    [[maybe_unused]] ssize_t written = write(eventFd_, &one, sizeof one);
  }
}

std::vector<std::string> EmulatedBus::ListInterfaces() {
  std::lock_guard lock(mutex_);
  std::vector<std::string> paths;
  for (const auto& [path, interface] : present_) {
    paths.push_back(path);
  }
  return paths;
}

std::unique_ptr<hid::HidTransport> EmulatedBus::Open(const std::string& path) {
  std::shared_ptr<EmulatedMonitor> monitor;
  MonitorMode mode = MonitorMode::kNormal;
  {
    std::lock_guard lock(mutex_);
    auto it = present_.find(path);
    if (it == present_.end()) {
      // An unknown path, or one whose interface has left, opens nothing.
      return nullptr;
    }
    monitor = it->second.monitor;
    mode = it->second.mode;
  }
  // Opened outside the bus lock; the monitor itself still refuses if the interface has since left
  // or its mode changed.
  return monitor->Open(mode);
}

void EmulatedBus::SetEventHandler(EventHandler handler) {
  std::lock_guard lock(mutex_);
  handler_ = std::move(handler);
}

void EmulatedBus::DispatchEvents() {
  std::deque<hid::HidBusEvent> events;
  EventHandler handler;
  {
    std::lock_guard lock(mutex_);
    // Takes the queue and resets the eventfd counter under one lock, so any event queued after
    // this signals again.
    events.swap(events_);
    handler = handler_;
    if (eventFd_ >= 0) {
      std::uint64_t count = 0;
      [[maybe_unused]] ssize_t got = read(eventFd_, &count, sizeof count);
    }
  }
  // Without a handler, the drained events are dropped.
  if (!handler) {
    return;
  }
  for (const hid::HidBusEvent& event : events) {
    handler(event);
  }
}

}  // namespace lf::sim
