#include "tools/lumaflash-update/power_cycle.h"

#include <poll.h>

#include <chrono>
#include <thread>

#include "discovery/monitor_entry.h"
#include "platform/hid/hid_bus.h"
#include "tools/lumaflash-update/update_output.h"

namespace lf::update_tool {

namespace {

constexpr std::int64_t kPollMs = 1000;

// Waits up to ms for the bus to report a change; without an event descriptor it just waits.
void WaitForBusEvents(hid::HidBus& bus, std::int64_t ms) {
  const int fd = bus.EventFd();
  if (fd < 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return;
  }
  pollfd watched{fd, POLLIN, 0};
  if (poll(&watched, 1, static_cast<int>(ms)) > 0) {
    bus.DispatchEvents();
  }
}

}  // namespace

bool UserPowerCycle::AwaitMonitorBack(const std::string& model, const std::string& serial) {
  PrintPowerCycleSteps();
  hid::HidBus& bus = hid::GetHidBus();
  bus.SetEventHandler([](const hid::HidBusEvent&) {});  // an event only ends a wait early
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs_);
  bool back = false;
  while (!back && std::chrono::steady_clock::now() < deadline && !stopWanted_()) {
    // Looked for after every change and once a second besides: the arrival of a node can
    // be announced before the node may be opened, and no later event would come for it.
    back = FindMonitorByIdentity(model, serial) == 1;
    if (!back) {
      WaitForBusEvents(bus, kPollMs);
    }
  }
  bus.SetEventHandler(nullptr);
  return back;
}

}  // namespace lf::update_tool
