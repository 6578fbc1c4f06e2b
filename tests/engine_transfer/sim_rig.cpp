/*
 * Sets up one emulated monitor for the transfer tests. The constructor installs the rig's bus
 * before adding the monitor, and the destructor empties every device class before uninstalling the
 * bus. NormalDevice discovers and returns the first normal-class object; StepCounter zeroes the
 * progress counter it reads.
 */
#include "tests/engine_transfer/sim_rig.h"

#include "device/device_class.h"
#include "device/device_list.h"
#include "engine/transfer_progress.h"
#include "platform/hid/hid_bus.h"

namespace lf::test {

SimRig::SimRig(const sim::MonitorConfig& config) {
  hid::InstallHidBus(&bus_);
  monitor_ = bus_.AddMonitor(config);
}

SimRig::~SimRig() {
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

StepCounter::StepCounter() {
  SetProgressCounter(0);
}

int StepCounter::Steps() const {
  return ProgressCounter();
}

}  // namespace lf::test
