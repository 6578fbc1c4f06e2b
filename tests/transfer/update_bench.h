// A whole update as the main window drives it, against one emulated monitor in virtual
// time, with the update file and the backup file as real files in a temporary folder:
// capture (new backup record), file check, then the transfer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/result_codes.h"
#include "discovery/monitor_identity.h"
#include "sim/monitor_config.h"
#include "tests/transfer/package_writer.h"
#include "tests/transfer/sim_rig.h"
#include "transfer/stage_codes.h"
#include "updatefile/backup_record.h"
#include "updatefile/store_types.h"

namespace lf::test {

// A temporary folder that is removed with its contents.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class UpdateBench {
 public:
  explicit UpdateBench(const sim::MonitorConfig& config = SmallMonitor());
  ~UpdateBench();

  // Writes the package file for the monitor's model and version.
  std::filesystem::path WritePackage(const PackagePlan& plan);
  // Records the monitor's state in a new backup record and saves the backup file.
  ResultCode Capture();
  // Checks the package file against the monitor; the package handle on success.
  ResultCode CheckFile(const std::filesystem::path& file);
  // Runs the transfer once on the current device.
  ResultCode Run();
  // A new start of the program after an interruption: the store is emptied, the devices
  // are found again and the backup file is loaded; the monitor identity follows the
  // record (the update-mode interface when the record says so).
  ResultCode Restart();

  // The backup file's record, read from disk as a later start would see it.
  std::optional<BackupRecord> BackupOnDisk();
  std::filesystem::path BackupPath() const { return folder_.path() / ".backup"; }

  // The version text the monitor should report after the update.
  std::string ExpectedVersion() const;
  // True when the monitor's flash holds every sub-image of the package.
  bool FlashHoldsPackage();

  SimRig& rig() { return rig_; }
  MonitorIdentity& monitor() { return monitor_; }
  BackupRecord& backup() { return backup_; }
  FileHandle package() const { return package_; }
  ExecutablePathSource PathSource() const;
  const std::map<int, SubImageBytes>& images() const { return written_.images; }

 private:
  TempFolder folder_;
  SimRig rig_;
  MonitorIdentity monitor_;
  BackupRecord backup_;
  FileHandle package_{};
  std::filesystem::path packagePath_;
  std::string previousVersion_;
  WrittenPackage written_;
};

// Does to the monitor and the backup file what the phases before `stage` did, with the
// transfer's own steps, as a run cut off right after storing that stage would leave them;
// the bench has captured and checked its package. A step that fails fails the test.
void ReachState(UpdateBench& bench, StageCode stage, std::int32_t monitorKind);

}  // namespace lf::test
