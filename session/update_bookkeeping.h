// The main window's bookkeeping around the backup record: it recognises at start an update
// that finished in an earlier run or loads an interrupted one for resuming, records the
// monitor's state before the first change, undoes that change when the user closes without
// updating, and confirms an update after the monitor's power cycle. Everything runs on the
// window's thread; the window's fields it works on are handed to it by reference.
#pragma once

#include <cstdint>
#include <string>

#include "base/result_codes.h"
#include "discovery/monitor_identity.h"
#include "platform/executable_path.h"
#include "updatefile/backup_path.h"
#include "updatefile/backup_record.h"

namespace lf {

// What the bookkeeping needs of the window beyond its fields.
class BookkeepingWindow {
 public:
  virtual void SetProgressRange(int low, int high) = 0;
  virtual ~BookkeepingWindow() = default;
};

class UpdateBookkeeping {
 public:
  // monitor and backup are the window's selected monitor and backup record; they must
  // outlive the bookkeeping. executablePath locates the backup file beside the program.
  UpdateBookkeeping(MonitorIdentity& monitor, BackupRecord& backup,
                    ExecutablePathSource executablePath = ExecutablePath);

  // True once a backup file of an interrupted update has been loaded at start.
  bool resume() const { return resume_; }

  // At start (with the update lock held, so no other run is saving): removes the
  // temporaries of saves that were cut off. Then, when the backup file records an update that has
  // in fact finished (the monitor with its model and serial reports the merged target version,
  // or the record reached its last stage and only its deletion was missed), writes the saved
  // settings back to that monitor when it is there, deletes the file and answers true with the
  // merged version. The store is released on every path that loaded the record, so a later load
  // still works.
  bool CheckLastUpdateOnStart(std::string* mergedVersion);

  // At start: loads a backup file for resuming and presets the monitor identity and the
  // progress range from it. A record of ours refused as inconsistent is deleted and
  // everything is left as if there had been no file (no resume, empty record, store
  // released). A file that is not our record is never deleted: it is moved aside and the
  // run goes on as if there had been none, or, when it cannot be moved, left where it is
  // while the start is refused with kErrCannotOpen; a file of another user's, in a folder
  // others may write or not a regular file is never loaded and refused the same way.
  // Each of these leaves startNotice() saying so with the path.
  ResultCode LoadBackupOnStart(BookkeepingWindow& window);

  // What the start found at the backup path and did about it, for the user; empty when
  // there is nothing to say.
  const std::string& startNotice() const { return startNotice_; }

  // Before the first change (skipped when resuming): records identity, version and
  // settings B8 and 54 in a new backup record, switches setting 54 off and saves the file.
  ResultCode CaptureMonitorSettings();

  // On closing without an update: puts settings 54 and B8 back and deletes the backup
  // file; the file stays whenever a step fails.
  void RestoreOnCancel();

  // After the power cycle: like the start check, with up to 15 version reads per monitor.
  bool VerifyUpdatedMonitor(std::string* mergedVersion);

  // After an update has finished: deletes its backup file; false when the file stays
  // (DeletionFailureText then says so).
  bool DeleteFinishedRecord();

  // What to tell the user when the backup file of a finished update could not be deleted
  // (its path and the system's reason); empty when every such deletion succeeded.
  std::string DeletionFailureText() const;

  // Minutes the warning dialog shows: from the update file when one is given, else from
  // the sub-images the backup record still has ahead.
  std::uint16_t EstimateUpdateMinutes(FileHandle updateFile) const;

 private:
  bool ConfirmUpdatedMonitor(const BackupRecord& record, bool afterPowerCycle,
                             std::string* mergedVersion);
  void DeleteBackupFile(const std::string& path);
  bool DeleteRecordOfFinishedUpdate(const std::string& path);

  MonitorIdentity& monitor_;
  BackupRecord& backup_;
  ExecutablePathSource executablePath_;
  bool resume_ = false;
  std::string undeletedPath_;
  std::string undeletedReason_;
  std::string startNotice_;
};

}  // namespace lf
