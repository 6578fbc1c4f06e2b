/*
 * Sets up and tears down the emulated monitor bench. The rig's bus is installed as the HID bus for
 * the rig's lifetime, and NormalDevice lists the normal-mode class and returns its first entry.
 * SmallMonitor and QuickMonitor are preset configurations. StepCounter zeroes the shared progress
 * counter when it is built and reads that counter back.
 */
#include "tests/transfer/sim_rig.h"

#include "discovery/device_class.h"
#include "discovery/device_list.h"
#include "platform/hid/hid_bus.h"
#include "transfer/transfer_progress.h"

namespace lf::test {

SimRig::SimRig(const sim::MonitorConfig& config) {
  hid::InstallHidBus(&bus_);
  monitor_ = bus_.AddMonitor(config);
}

SimRig::~SimRig() {
  // The listed devices are removed while the emulated bus is still installed, and the bus is
  // uninstalled only afterwards.
  RemoveDevices(kClassAll);
  hid::InstallHidBus(nullptr);
}

CHidDevice* SimRig::NormalDevice() {
  AddDevices(kClassNormal);
  CHidWin* device = nullptr;
  GetDevice(kClassNormal, 0, &device);
  return device;
}

sim::MonitorConfig SmallMonitor() {
  sim::MonitorConfig config;
  config.blockSize = 512;
  config.blockCount = 256;
  config.loaderFlashBytes = 256 * 1024;
  return config;
}

sim::MonitorConfig QuickMonitor() {
  sim::MonitorConfig config = SmallMonitor();
  config.loaderFlashBytes = 64 * 1024;
  config.handshakeBusyReads = 1;
  config.updateModeLeaveMs = 300;
  config.updateModeArriveMs = 1500;
  config.restartLeaveMs = 300;
  config.restartArriveMs = 1500;
  return config;
}

StepCounter::StepCounter() {
  SetProgressCounter(0);
}

int StepCounter::Steps() const {
  return ProgressCounter();
}

}  // namespace lf::test
