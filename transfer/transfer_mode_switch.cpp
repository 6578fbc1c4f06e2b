#include "transfer/transfer_mode_switch.h"

#include <algorithm>
#include <string>
#include <vector>

#include "discovery/device_class.h"
#include "discovery/device_list.h"
#include "protocol/identity_commands.h"
#include "protocol/loader_channel.h"
#include "protocol/presence_commands.h"
#include "transfer/transfer_stop.h"

namespace lf {

namespace {

constexpr std::int64_t kUpdateModeWaitMs = 600000;
constexpr int kPassSteps = 100;
constexpr std::int64_t kPassStepMs = 100;
constexpr std::int64_t kSettleMs = 5000;
constexpr int kRestartPolls = 5;
constexpr std::int64_t kRestartPollMs = 1000;

bool RunsLoader(CHidDevice* device) {
  bool updateMode = false;
  return IsUpdateMode(device, &updateMode) == kResultOk && updateMode;
}

// The normal-class list devices at indices below count, optionally only those whose
// version number is (or is not) the update-mode one.
std::vector<CHidDevice*> NormalDevices(std::size_t count, bool updateModeVersion) {
  std::vector<CHidDevice*> devices;
  for (std::size_t i = 0; i < count; ++i) {
    CHidWin* device = nullptr;
    if (GetDevice(kClassNormal, i, &device) != kResultOk) {
      break;
    }
    const bool isUpdateMode = device->GetVersionNumber() == kUpdateModeVersionNumber;
    if (isUpdateMode == updateModeVersion) {
      devices.push_back(device);
    }
  }
  return devices;
}

// The one monitor that shows itself in update mode: the last normal-class interface with
// the update-mode version number, else the last update-mode-class device.
CHidDevice* FindUpdateModeDevice() {
  const std::vector<CHidDevice*> marked = NormalDevices(RefreshDevices(), true);
  if (!marked.empty()) {
    return marked.back();
  }
  const std::size_t count = AddDevices(kClassUpdateMode);
  CHidWin* device = nullptr;
  if (count == 0 || GetDevice(kClassUpdateMode, count - 1, &device) != kResultOk) {
    return nullptr;
  }
  return device;
}

// The monitor is still in normal mode: repeat the request on it. The request goes to the
// list's object for the monitor with the recorded identity, which is the one the update
// started with while it stays connected; an object the list has dropped is never used.
ResultCode RepeatRequestOnSameMonitor(const std::string& serial, const std::string& model,
                                      ProgressCallback callback, ProgressRecord* record) {
  // Without the monitor's identity no object can be told to be the same monitor; any other
  // monitor whose identity cannot be read would "match" and be sent into its loader.
  if (serial.empty() || model.empty()) {
    return kResultOk;
  }
  const std::size_t count = AddDevices(kClassNormal);
  for (std::size_t i = 0; i < count; ++i) {
    CHidWin* device = nullptr;
    if (GetDevice(kClassNormal, i, &device) != kResultOk) {
      continue;
    }
    std::string s;
    std::string m;
    ReadIdentity(device, &s, &m);
    if (s == serial && m == model) {
      const ResultCode code = RequestUpdateMode(device, callback, record);
      if (Failed(code)) {
        return code;
      }
    }
  }
  return kResultOk;
}

// Ten seconds of waiting: the bar goes back 100 steps and moves forward again.
bool WaitOnePass(ProgressCallback callback, ProgressRecord* record) {
  ReportProgressBack(callback, record, kPassSteps);
  for (int i = 0; i < kPassSteps; ++i) {
    SleepMs(kPassStepMs);
    ReportProgressStep(callback, record);
  }
  return !TransferStopped();
}

}  // namespace

bool IsListedDevice(const CHidDevice* device) {
  if (device == nullptr) {
    return false;
  }
  CHidWin* listed = nullptr;
  for (std::size_t i = 0; GetDevice(kClassAll, i, &listed) == kResultOk; ++i) {
    if (listed == device) {
      return true;
    }
  }
  return false;
}

CHidDevice* EnterUpdateMode(CHidDevice* device, ProgressCallback callback, ProgressRecord* record) {
  if (RunsLoader(device)) {
    return device;
  }
  std::string serial;
  std::string model;
  ReadIdentity(device, &serial, &model);
  if (Failed(RequestUpdateMode(device, callback, record))) {
    return nullptr;
  }
  // Ten minutes of clock time in all, repeated requests included.
  const std::int64_t waitStart = NowMs();
  while (NowMs() - waitStart < kUpdateModeWaitMs) {
    const std::size_t present = CountUpdateModeDevices();
    if (present == 1) {
      if (CHidDevice* found = FindUpdateModeDevice(); found != nullptr) {
        SleepMs(kSettleMs);
        return found;
      }
    } else if (present == 0) {
      if (Failed(RepeatRequestOnSameMonitor(serial, model, callback, record))) {
        return nullptr;
      }
    }
    if (!WaitOnePass(callback, record)) {
      return nullptr;
    }
  }
  return nullptr;
}

CHidDevice* LeaveUpdateMode(CHidDevice* device, ProgressCallback callback, ProgressRecord* record) {
  if (!RunsLoader(device)) {
    return device;
  }
  const std::vector<CHidDevice*> before = NormalDevices(RefreshDevices(), false);
  if (!IsListedDevice(device)) {
    return nullptr;  // the monitor left the bus and the refresh deleted its object
  }
  LoaderRestartStep1(device);
  LoaderRestartStep2(device, callback, record);
  std::vector<CHidDevice*> after = before;
  for (int poll = 0; poll < kRestartPolls && !TransferStopped(); ++poll) {
    SleepMs(kRestartPollMs);
    after = NormalDevices(RefreshDevices(), false);
    if (after.size() != before.size()) {
      break;
    }
  }
  for (CHidDevice* candidate : after) {
    if (std::find(before.begin(), before.end(), candidate) == before.end()) {
      RemoveDevices(kClassUpdateMode);
      return candidate;
    }
  }
  return nullptr;
}

}  // namespace lf
