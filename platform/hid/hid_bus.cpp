/*
 * Hands out the process's HID bus: an installed bus when one is set, else a platform bus created
 * once on first use.
 */
#include "platform/hid/hid_bus.h"

#include <atomic>
#include <mutex>

#include "platform/hid/platform_hid_bus.h"

namespace lf::hid {
namespace {

std::atomic<HidBus*> g_installed{nullptr};

HidBus& PlatformBus() {
  static std::once_flag once;
  static std::unique_ptr<HidBus> bus;
  // call_once makes concurrent first calls create the platform bus only once.
  std::call_once(once, [] { bus = CreatePlatformHidBus(); });
  return *bus;
}

}  // namespace

HidBus& GetHidBus() {
  HidBus* installed = g_installed.load(std::memory_order_acquire);
  return installed != nullptr ? *installed : PlatformBus();
}

// Null makes GetHidBus fall back to the platform bus.
void InstallHidBus(HidBus* bus) {
  g_installed.store(bus, std::memory_order_release);
}

// Null when no bus is installed.
HidBus* InstalledHidBus() {
  return g_installed.load(std::memory_order_acquire);
}

}  // namespace lf::hid
