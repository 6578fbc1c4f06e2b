/*
 * Checks whether an update file would apply to one listed monitor without writing to it.
 * PreflightFile empties the device list, finds the monitor by model and serial, and hands it to
 * CheckOnDevice. CheckOnDevice reads the version digits, runs the file check against model and
 * version, and then works out the target version and runs the image-fit check. Each step fills the
 * shared Preflight as it goes. Files and devices are released before returning, whatever the
 * outcome.
 */
#include "tools/lumaflash-update/update_preflight.h"

#include <array>

#include "discovery/device_class.h"
#include "discovery/device_list.h"
#include "discovery/monitor_entry.h"
#include "discovery/monitor_identity.h"
#include "session/version_text.h"
#include "transfer/transfer_procedure.h"
#include "updatefile/file_check.h"
#include "updatefile/update_store.h"

namespace lf::update_tool {

namespace {

// The version the package produces on a monitor that runs `version`, in display form.
std::string TargetVersionOn(FileHandle package, const std::string& version) {
  std::array<char, 16> target{};
  // On a failed read the target version is left empty, but the returned code still comes from
  // CheckImage1Fits.
  if (GetFileItem(kItemTargetVersion, target.data(), target.size(), package) != kResultOk) {
    return {};
  }
  // Only the first kVersionTextLength characters of the item are used, and they are merged with
  // the monitor's own version.
  return FormatVersion(MergeVersion(std::string_view(target.data(), kVersionTextLength), version));
}

ResultCode CheckOnDevice(CHidWin* device, const std::filesystem::path& file, Preflight* result) {
  VersionText digits{};
  ResultCode code = ReadVersionDigits(device, &digits);
  if (code != kResultOk) {
    return code;
  }
  const std::string version(digits.data());
  result->versionBefore = FormatVersion(version);
  FileHandle package{};
  code = CheckUpdateFile(UpdateFileStore(), file, result->model, version, &package);
  if (code == kResultOk) {
    result->versionAfter = TargetVersionOn(package, version);
    code = CheckImage1Fits(device, package);
  }
  return code;
}

}  // namespace

Preflight PreflightFile(const ListedMonitor& monitor, const std::filesystem::path& file) {
  Preflight result;
  result.model = monitor.model;
  result.serial = monitor.serial;
  // Starting from an empty list makes FindConnectedMonitor see only the monitors connected now.
  RemoveDevices(kClassAll);
  CHidWin* device = FindConnectedMonitor(monitor.model, monitor.serial);
  result.code = device == nullptr ? kErrMonitorNotFound : CheckOnDevice(device, file, &result);
  if (result.code != kResultOk) {
    // Keeps versionAfter non-empty only for code 0; kErrAlreadyApplied clears it too.
    result.versionAfter.clear();
  }
  ReleaseUpdateFiles();
  RemoveDevices(kClassAll);
  return result;
}

}  // namespace lf::update_tool
