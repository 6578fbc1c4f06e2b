// The read-only half of an update: whether a file would apply to one connected monitor.
// Reads the monitor's identity, version and block capacity, runs the file check, and
// writes nothing to the monitor (no handshake, no capture, no backup record).
#pragma once

#include <filesystem>
#include <string>

#include "base/result_codes.h"
#include "tools/lumaflash-update/monitor_list.h"

namespace lf::update_tool {

struct Preflight {
  // 0: the update would apply; kErrAlreadyApplied: the monitor has this firmware; else
  // the code the update would refuse the file with (kErrMonitorNotFound when it has gone).
  ResultCode code = kErrFailed;
  std::string model;
  std::string serial;
  std::string versionBefore;  // display form
  std::string versionAfter;   // display form of what the update would produce; else empty
};

Preflight PreflightFile(const ListedMonitor& monitor, const std::filesystem::path& file);

}  // namespace lf::update_tool
