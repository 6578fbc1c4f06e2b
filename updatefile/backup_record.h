// The backup record: the monitor state record that lets an interrupted update resume. It
// lives in the update file store and is saved as ".backup" beside the program's file, in
// the usual container, replaced atomically on every save.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "base/result_codes.h"
#include "platform/executable_path.h"
#include "updatefile/backup_path.h"
#include "updatefile/update_store.h"

namespace lf {

class CUpdateFileStore;

// The main window's copy of the record.
struct BackupRecord {
  FileHandle record{};
  std::string path;  // the backup path, once saved or loaded
  std::string model;
  std::string serial;
  std::string targetVersion;  // empty until a package is attached
  std::string previousVersion;
  std::int32_t stage = 100;
  std::int32_t monitorKind = 0;
  std::int32_t settingB8 = 0;
  std::int32_t setting54 = 0;
  std::int32_t setting45 = 0;
  std::int32_t setting53 = 0;
  std::uint16_t setting22 = 0;
  std::map<int, SubImageInfo> images;  // by sub-image id 1 to 3
};

// What the capture reads from the monitor before the first change.
struct BackupMonitorValues {
  std::int32_t monitorKind = 0;
  std::string model;
  std::string serial;
  std::string previousVersion;
  std::int32_t settingB8 = 0;
  std::int32_t setting54 = 0;
};

// A record reached through the monitor's update-mode interface (kind 1) is consistent
// only in the stages that run the loader, 400 and 500.
bool BackupRecordIsConsistent(std::int32_t monitorKind, std::int32_t stage);

// Creates the state record (stage 100, no target version, settings 45, 53 and 22 zero),
// marks it as the record the update procedure works on, and fills `backup` (path empty).
ResultCode CreateBackupRecord(const BackupMonitorValues& values, BackupRecord* backup,
                              CUpdateFileStore& store = UpdateFileStore());

// Why the last save of the backup file failed: the path it was to be written to (empty
// when no folder could be found) and the system's reason.
struct BackupWriteFailure {
  std::string path;
  std::string reason;
};
BackupWriteFailure LastBackupWriteFailure();

// Saves the record to the backup path, creating its folder when it is missing, and always
// as a regular file replaced atomically. kErrNoExecutablePath when the program's path
// cannot be obtained; kErrBackupNotWritten when the file cannot be written (the path and
// the reason are kept for LastBackupWriteFailure); kErrNotFound for an unknown record.
ResultCode SaveBackupFile(FileHandle record);
ResultCode SaveBackupFile(FileHandle record, CUpdateFileStore& store,
                          const ExecutablePathSource& executablePath);
// The same for the main window's record, which keeps the path on success.
ResultCode SaveBackupFile(BackupRecord* backup, CUpdateFileStore& store = UpdateFileStore(),
                          const ExecutablePathSource& executablePath = ExecutablePath);

// Runs before every save of the backup file, so that an emulated monitor writes its own
// state first and its record can never be ahead of what the monitor keeps, as with a real
// monitor, whose flash keeps every write. Process-wide; an empty function removes it.
void SetBeforeBackupSave(std::function<void()> hook);

bool BackupFileExists(const ExecutablePathSource& executablePath = ExecutablePath);

// Deletes the backup file at `path`; true when it is gone afterwards (also when there was
// none, or the path is empty). Otherwise `reason` (when given) gets the system's reason.
bool DeleteBackupFile(const std::string& path, std::string* reason = nullptr);

// Removes the temporaries that saves cut off by a crash or power cut left beside the
// backup file ("..backup.XXXXXX" regular files). Called at start, before any save of this
// run; the number removed.
int RemoveStaleBackupTemporaries(const ExecutablePathSource& executablePath = ExecutablePath);

// What stands at the backup path, judged before anything is loaded from it.
enum class BackupFileKind {
  kNone,        // nothing (or a link to nothing)
  kOurRecord,   // this user's regular file, in a folder no other user may write, whose
                // checksum holds and which holds a monitor state record
  kNotARecord,  // this user's regular file that fails the checksum, holds another kind
                // of object or is too large: a file of the user's, never ours to delete
  kOtherOwner,  // owned by another user
  kOpenFolder,  // in a folder other users may write
  kNotAFile,    // a folder, a symbolic link, a pipe or a device
  kUnreadable,  // cannot be opened for reading (`error` holds the system's reason)
};
struct BackupFileCheck {
  BackupFileKind kind = BackupFileKind::kNone;
  int error = 0;
};
BackupFileCheck CheckBackupFile(const std::string& path);

// Moves a file at the backup path that is not a record aside, to
// "<path>.unreadable-YYYYMMDD-HHMMSS" (local time; "-2" and on when that name is taken),
// never over an existing file. False with errno's value in `error` when it cannot be moved.
bool SetAsideBackupFile(const std::string& path, std::string* movedTo, int* error);

// Fills `backup` afresh from the items of its record in the store (the file is not read
// again), so that the window sees what the update procedure stored.
ResultCode ReadBackupRecord(BackupRecord* backup, CUpdateFileStore& store = UpdateFileStore());

// Loads the backup file, fills `backup` from the record's items and checks it: an
// inconsistent record is refused with kErrChecksum (it stays in the store, as loaded
// objects do, and `backup` is left partly filled). Only a file CheckBackupFile finds to
// be our record is loaded: one that is not a record is refused with kErrChecksum, one of
// another user, in a folder others may write or not a regular file with kErrCannotOpen.
ResultCode LoadBackupRecord(BackupRecord* backup, CUpdateFileStore& store = UpdateFileStore(),
                            const ExecutablePathSource& executablePath = ExecutablePath);

}  // namespace lf
