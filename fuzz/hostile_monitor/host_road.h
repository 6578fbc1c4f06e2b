// The host's whole road through one run of the program, on the calling thread: the start
// check of the backup file and the resume, the selection, the handshake, the capture, the
// file check, the transfer with its silent restarts, the power cycle and the version check
// after it, and the closing restore. Every result code the road meets is handed to a
// checker.
#pragma once

#include <filesystem>
#include <functional>

#include "base/result_codes.h"
#include "updatefile/backup_path.h"

namespace lf::fuzz {

struct RoadSetup {
  std::filesystem::path package;
  ExecutablePathSource program;
  // The user's hands when the monitor must be power-cycled.
  std::function<void()> powerCycle = [] {};
  // Called with every code an operation of the road returned.
  std::function<void(ResultCode)> check = [](ResultCode) {};
};

ResultCode RunHostRoad(const RoadSetup& setup);

}  // namespace lf::fuzz
