/*
 * Scans the refreshed device list for the monitor an update produced. Each supported normal-mode
 * monitor gets the handshake when it declares one, then a version read with the chosen retry. Only
 * an exact match of serial number, model and version ends the scan.
 */
#include "session/completion_check.h"

#include "discovery/device_class.h"
#include "discovery/device_list.h"
#include "discovery/monitor_identity.h"
#include "platform/clock.h"
#include "protocol/monitor_control.h"
#include "protocol/presence_commands.h"
#include "protocol/setting_commands.h"

namespace lf {

namespace {

constexpr int kVersionReads = 15;
constexpr std::int64_t kVersionRetryMs = 1000;

std::string ReadVersion(MonitorIdentity& identity, VersionRetry retry) {
  std::string version = identity.GetVersionDigits(1);
  if (!version.empty()) {
    return version;
  }
  if (retry == VersionRetry::kSettingCycle) {
    // WriteSettingB8 itself waits 1000 ms after the 0 and 4000 ms after the 1, so together with
    // these sleeps the cycle takes about 9 s before the last read.
    WriteSettingB8(identity.device(), 0);
    SleepMs(1000);
    WriteSettingB8(identity.device(), 1);
    SleepMs(3000);
    return identity.GetVersionDigits(1);
  }
  SleepMs(kVersionRetryMs);
  // Counting from 1 after the first read gives 15 reads in all, each empty one followed by a 1000
  // ms sleep, so a silent monitor costs about 15 s.
  for (int attempt = 1; attempt < kVersionReads && version.empty(); ++attempt) {
    version = identity.GetVersionDigits(1);
    if (version.empty()) {
      SleepMs(kVersionRetryMs);
    }
  }
  return version;
}

}  // namespace

bool MayHaveFinished(const BackupRecord& record) {
  return record.stage >= 400 && record.stage <= 599;
}

CHidDevice* FindUpdatedMonitor(const BackupRecord& record, const std::string& mergedTarget,
                               VersionRetry retry) {
  const std::size_t count = RefreshDevices();
  for (std::size_t i = 0; i < count; ++i) {
    CHidWin* device = nullptr;
    if (GetDevice(kClassNormal, i, &device) != kResultOk ||
        CheckMonitorSupported(device) != kResultOk) {
      continue;
    }
    MonitorIdentity identity;
    identity.SetDevice(device);
    if (HasHandshake(device)) {
      RunHandshake(device);
    }
    const std::string version = ReadVersion(identity, retry);
    if (version.empty()) {
      continue;
    }
    if (identity.GetSerialNumber() == record.serial && identity.GetModelName() == record.model &&
        version == mergedTarget) {
      return device;
    }
  }
  return nullptr;
}

}  // namespace lf
