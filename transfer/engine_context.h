// The engine context: the one process-wide record of the firmware transfer. It mirrors the
// backup record's items while an update runs and holds the device being updated, which
// changes at every switch into and out of the monitor's loader.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "device/hid_device.h"
#include "platform/executable_path.h"
#include "protocol/progress.h"
#include "transfer/stage_codes.h"
#include "transfer/transfer_loader_image.h"
#include "updatefile/backup_path.h"
#include "updatefile/update_store.h"

namespace lf {

struct EngineContext {
  FileHandle backupRecord{};
  std::string model;                              // item 1
  std::string serial;                             // item 4
  std::string targetVersion;                      // item 2; a group "00000" is not checked
  std::string previousVersion;                    // item 3
  StageCode stage = StageNew;                     // item 6
  std::int32_t monitorKind = kMonitorKindNormal;  // item 5
  std::int32_t savedB8 = 0;                       // item 7
  std::int32_t saved54 = 0;                       // item 8
  std::int32_t saved45 = 0;                       // item 9
  std::int32_t saved53 = 0;                       // item 10
  std::uint16_t saved22 = 0;                      // item 11
  std::map<int, SubImageInfo> subImages;          // items 13, 14, 15 by sub-image id

  CHidDevice* device = nullptr;  // the monitor being updated
  FileHandle updateFile{};
  ProgressCallback progress = nullptr;
  ProgressRecord* progressRecord = nullptr;
  LoaderGuard loaderGuard;
  // Where the program's file is: the backup file is saved beside it.
  ExecutablePathSource executablePath = ExecutablePath;
};

// The process-wide context; it lives from the first use to the end of the program.
EngineContext& GetEngineContext();

// The device the last update ended with (null when it left none): the window takes it as
// the selected monitor, because the object changes across mode switches.
CHidDevice* GetCurrentUpdateDevice();

}  // namespace lf
