/*
 * Lists, opens and watches hidraw interfaces through libudev. Each node is described by reading
 * its HID parent's report descriptor from sysfs and counting the top-level collections, which
 * gives one interface path per collection. These descriptions are kept in known_ by node, so a
 * removal event, whose device can no longer be read, still yields all of the node's paths. The
 * mutex guards known_ and the handler. DispatchEvents collects events under the lock and calls the
 * handler outside it, and Open turns a path back into a node and collection for HidrawTransport.
 */
#include "platform/linux/udev_hid_bus.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/hid/descriptor_parser.h"
#include "platform/hid/platform_hid_bus.h"
#include "platform/linux/hidraw_transport.h"
#include "platform/linux/interface_path.h"

namespace lf::hid {
namespace {

std::vector<std::uint8_t> ReadDescriptorFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::vector<std::uint8_t> bytes;
  char c = 0;
  // Reading stops at kMaxDescriptorBytes, so an oversized file is cut short rather than read
  // whole.
  while (bytes.size() < kMaxDescriptorBytes && file.get(c)) {
    bytes.push_back(static_cast<std::uint8_t>(c));
  }
  return bytes;
}

// The number in "/dev/hidrawN", for a stable numeric order.
long NodeNumber(const std::string& node) {
  // For "/dev/hidraw12" the digits after the last non-digit give 12. A node that does not end in a
  // digit gives -1.
  const std::size_t digits = node.find_last_not_of("0123456789");
  return digits + 1 < node.size() ? std::strtol(node.c_str() + digits + 1, nullptr, 10) : -1;
}

}  // namespace

std::string InterfaceTextFromHidId(const char* hidId) {
  unsigned bus = 0;
  unsigned vendor = 0;
  unsigned product = 0;
  // A HID_ID such as "0003:00001234:00005678" yields "VID_1234&PID_5678". The bus field is read
  // but not used, and text that does not parse gives an empty string.
  if (hidId == nullptr || std::sscanf(hidId, "%x:%x:%x", &bus, &vendor, &product) != 3) {
    return {};
  }
  char text[32];
  // Masking to 16 bits keeps each ID to four hex digits, well within the 32-byte buffer.
  std::snprintf(text, sizeof text, "VID_%04X&PID_%04X", vendor & 0xFFFFu, product & 0xFFFFu);
  return text;
}

bool DescribeHidrawDevice(udev_device* device, HidrawNodeInfo* info) {
  const char* node = udev_device_get_devnode(device);
  if (node == nullptr) {
    return false;
  }
  info->node = node;
  info->paths.clear();
  udev_device* hidParent = udev_device_get_parent_with_subsystem_devtype(device, "hid", nullptr);
  int count = 1;  // a node whose descriptor cannot be read is still listed once
  if (hidParent != nullptr) {
    const char* syspath = udev_device_get_syspath(hidParent);
    const auto descriptor = ReadDescriptorFile(std::string(syspath) + "/report_descriptor");
    int parsed = 0;
    if (CountTopLevelCollections(descriptor, &parsed).ok()) {
      count = parsed;
    }
    // For example, this gives HID\VID_1234&PID_5678\/dev/hidraw3.
    info->interfaceText =
        "HID\\" + InterfaceTextFromHidId(udev_device_get_property_value(hidParent, "HID_ID")) +
        "\\" + info->node;
  }
  for (int c = 0; c < count; ++c) {
    info->paths.push_back(MakeInterfacePath(info->node, c));
  }
  return true;
}

UdevHidBus::UdevHidBus() : udev_(udev_new()) {
  if (udev_ == nullptr) {
    return;
  }
  // When /run/udev/control is absent there is taken to be no udev daemon, so events are taken
  // straight from the kernel instead of from udev.
  const char* source = ::access("/run/udev/control", F_OK) == 0 ? "udev" : "kernel";
  monitor_.reset(udev_monitor_new_from_netlink(udev_.get(), source));
  if (monitor_ != nullptr &&
      (udev_monitor_filter_add_match_subsystem_devtype(monitor_.get(), "hidraw", nullptr) < 0 ||
       udev_monitor_enable_receiving(monitor_.get()) < 0)) {
    // Any setup failure leaves monitor_ null, so EventFd returns -1 and no events are ever
    // received.
    monitor_.reset();
  }
  // This runs without the lock, since nothing else can reach the object during construction.
  ListInterfacesLocked();  // so that removals of nodes present now can name their device
}

void UdevHidBus::Remember(const HidrawNodeInfo& info) {
  // Entries are keyed by node, so a node reused by another device replaces the old description.
  known_[info.node] = info;
}

std::vector<std::string> UdevHidBus::ListInterfaces() {
  const std::lock_guard lock(mutex_);
  return ListInterfacesLocked();
}

std::vector<std::string> UdevHidBus::ListInterfacesLocked() {
  std::vector<HidrawNodeInfo> nodes;
  if (udev_ != nullptr) {
    UdevEnumeratePtr enumerate(udev_enumerate_new(udev_.get()));
    if (enumerate != nullptr &&
        udev_enumerate_add_match_subsystem(enumerate.get(), "hidraw") >= 0 &&
        udev_enumerate_scan_devices(enumerate.get()) >= 0) {
      udev_list_entry* entry = nullptr;
      udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate.get())) {
        UdevDevicePtr device(
            udev_device_new_from_syspath(udev_.get(), udev_list_entry_get_name(entry)));
        HidrawNodeInfo info;
        if (device != nullptr && DescribeHidrawDevice(device.get(), &info)) {
          nodes.push_back(std::move(info));
        }
      }
    }
  }
  // Numeric order puts hidraw10 after hidraw2, where string order would put it before.
  std::sort(nodes.begin(), nodes.end(), [](const HidrawNodeInfo& a, const HidrawNodeInfo& b) {
    return NodeNumber(a.node) < NodeNumber(b.node);
  });
  std::vector<std::string> paths;
  for (const HidrawNodeInfo& info : nodes) {
    // Entries are added here but removed only by removal events, so known_ can still hold nodes
    // that are no longer listed.
    Remember(info);
    paths.insert(paths.end(), info.paths.begin(), info.paths.end());
  }
  return paths;
}

std::unique_ptr<HidTransport> UdevHidBus::Open(const std::string& path) {
  std::string node;
  int collection = 0;
  // Only paths that split cleanly and lie under /dev/ reach HidrawTransport::Open.
  if (!SplitInterfacePath(path, &node, &collection) || node.rfind("/dev/", 0) != 0) {
    return nullptr;
  }
  return HidrawTransport::Open(node, collection);
}

std::vector<RefusedInterface> UdevHidBus::RefusedInterfaces() {
  const std::lock_guard lock(mutex_);
  const std::vector<std::string> present = ListInterfacesLocked();
  std::vector<RefusedInterface> refused;
  for (const auto& [node, info] : known_) {
    // Only nodes whose first path appears in the fresh listing are tried, which skips stale known_
    // entries.
    if (info.paths.empty() ||
        std::find(present.begin(), present.end(), info.paths.front()) == present.end()) {
      continue;
    }
    const int fd = ::open(node.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) {
      ::close(fd);
    } else if (errno == EACCES || errno == EPERM) {
      refused.push_back({info.paths.front(), info.interfaceText, std::strerror(errno)});
    }
  }
  return refused;
}

void UdevHidBus::SetEventHandler(EventHandler handler) {
  const std::lock_guard lock(mutex_);
  handler_ = std::move(handler);
}

int UdevHidBus::EventFd() const {
  return monitor_ == nullptr ? -1 : udev_monitor_get_fd(monitor_.get());
}

void UdevHidBus::DispatchEvents() {
  std::vector<HidBusEvent> events;
  EventHandler handler;
  {
    const std::lock_guard lock(mutex_);
    events = ReceiveEventsLocked();
    // The handler is copied under the lock and called outside it, so a handler may call back into
    // the bus without deadlocking on mutex_.
    handler = handler_;
  }
  if (handler) {
    for (const HidBusEvent& event : events) {
      handler(event);
    }
  }
}

std::vector<HidBusEvent> UdevHidBus::ReceiveEventsLocked() {
  std::vector<HidBusEvent> events;
  if (monitor_ == nullptr) {
    return events;
  }
  // The loop ends at the first null device, which drains whatever events are queued.
  while (UdevDevicePtr device{udev_monitor_receive_device(monitor_.get())}) {
    const char* action = udev_device_get_action(device.get());
    const char* node = udev_device_get_devnode(device.get());
    if (action == nullptr || node == nullptr) {
      continue;
    }
    HidrawNodeInfo info;
    HidBusEventKind kind = HidBusEventKind::kArrival;
    // An add whose node cannot be described is dropped, as is any action other than add or remove.
    if (std::string(action) == "add" && DescribeHidrawDevice(device.get(), &info)) {
      Remember(info);
    } else if (std::string(action) == "remove") {
      kind = HidBusEventKind::kRemoval;
      const auto found = known_.find(node);
      if (found == known_.end()) {
        info.node = node;
        info.paths = {node};
        info.interfaceText = std::string("HID\\") + node;
      } else {
        info = found->second;
        known_.erase(found);
      }
    } else {
      continue;
    }
    // Each collection path gets its own event, so a node with two collections gives events for
    // "/dev/hidraw3" and "/dev/hidraw3#1".
    for (const std::string& path : info.paths) {
      events.push_back(HidBusEvent{kind, path, info.interfaceText});
    }
  }
  return events;
}

std::unique_ptr<HidBus> CreatePlatformHidBus() {
  return std::make_unique<UdevHidBus>();
}

}  // namespace lf::hid
