/*
 * Works on the window's MonitorIdentity and BackupRecord through references, with the program's
 * path locating the backup file. LoadBackupOnStart sets resume_ from a loaded record, which turns
 * CaptureMonitorSettings into a no-op; otherwise CaptureMonitorSettings fills backup_ and saves
 * it. RestoreOnCancel, VerifyUpdatedMonitor and EstimateUpdateMinutes then read backup_, and
 * ConfirmUpdatedMonitor serves both the start check and the power-cycle check. A failed deletion
 * of a finished record is remembered for DeletionFailureText.
 */
#include "session/update_bookkeeping.h"

#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "protocol/setting_commands.h"
#include "session/completion_check.h"
#include "session/saved_settings.h"
#include "session/update_estimate.h"
#include "session/version_text.h"
#include "text/text_catalogue.h"
#include "text/text_format.h"
#include "transfer/stage_codes.h"
#include "transfer/step_count.h"
#include "updatefile/update_store.h"

namespace lf {

namespace {

// Catalogue numbers of the texts this file shows; Say fills a text's two placeholders, the path
// always first.
constexpr std::uint16_t kTextRecordNotDeleted = 1200;
constexpr std::uint16_t kTextSetAside = 1300;
constexpr std::uint16_t kTextCannotSetAside = 1301;
constexpr std::uint16_t kTextRecordNotUsed = 1302;
constexpr std::uint16_t kTextOtherOwner = 1303;
constexpr std::uint16_t kTextOpenFolder = 1304;
constexpr std::uint16_t kTextNotAFile = 1305;

std::string Say(std::uint16_t textId, const std::string& first, const std::string& second) {
  return FormatText(LoadText(textId), {std::string_view(first), std::string_view(second)});
}

// Why a file at the backup path is not loaded.
std::string WhyNotUsed(const BackupFileCheck& check) {
  switch (check.kind) {
    case BackupFileKind::kOtherOwner:
      return LoadText(kTextOtherOwner);
    case BackupFileKind::kOpenFolder:
      return LoadText(kTextOpenFolder);
    case BackupFileKind::kNotAFile:
      return LoadText(kTextNotAFile);
    default:
      return std::strerror(check.error);
  }
}

}  // namespace

UpdateBookkeeping::UpdateBookkeeping(MonitorIdentity& monitor, BackupRecord& backup,
                                     ExecutablePathSource executablePath)
    : monitor_(monitor), backup_(backup), executablePath_(std::move(executablePath)) {}

// lf:: reaches the free function that the member's name hides; the reason is dropped here, unlike
// in DeleteRecordOfFinishedUpdate.
void UpdateBookkeeping::DeleteBackupFile(const std::string& path) {
  lf::DeleteBackupFile(path);
}

// Only the latest failure is kept, and a later success does not clear it, so DeletionFailureText
// keeps reporting it.
bool UpdateBookkeeping::DeleteRecordOfFinishedUpdate(const std::string& path) {
  std::string reason;
  if (lf::DeleteBackupFile(path, &reason)) {
    return true;
  }
  undeletedPath_ = path;
  undeletedReason_ = reason;
  return false;
}

bool UpdateBookkeeping::DeleteFinishedRecord() {
  return DeleteRecordOfFinishedUpdate(backup_.path);
}

std::string UpdateBookkeeping::DeletionFailureText() const {
  if (undeletedPath_.empty()) {
    return {};
  }
  return FormatText(LoadText(kTextRecordNotDeleted),
                    {std::string_view(undeletedPath_), std::string_view(undeletedReason_)});
}

bool UpdateBookkeeping::ConfirmUpdatedMonitor(const BackupRecord& record, bool afterPowerCycle,
                                              std::string* mergedVersion) {
  // A record at its last stage belongs to an update that verified the version and wrote the
  // settings back itself; only the deletion of its record was missed.
  const bool complete = record.stage == StageComplete;
  bool confirmed = false;
  // Only a record that may have finished, or one at its last stage, is searched for; the retry
  // style depends on whether the monitor was power-cycled.
  if (MayHaveFinished(record) || complete) {
    const std::string merged = MergeVersion(record.targetVersion, record.previousVersion);
    CHidDevice* device = FindUpdatedMonitor(
        record, merged,
        afterPowerCycle ? VersionRetry::kRepeatedReads : VersionRetry::kSettingCycle);
    if (device != nullptr) {
      RestoreSavedSettings(device, record);
    }
    // A complete record is deleted and confirmed even when its monitor is not found; settings are
    // written back only to a monitor that was found.
    if (device != nullptr || complete) {
      DeleteRecordOfFinishedUpdate(record.path);
      if (mergedVersion != nullptr) {
        *mergedVersion = merged;
      }
      confirmed = true;
    }
  }
  // The store is released on every path, also when nothing was checked, so a later load can admit
  // the record again.
  ReleaseUpdateFiles();
  return confirmed;
}

bool UpdateBookkeeping::CheckLastUpdateOnStart(std::string* mergedVersion) {
  RemoveStaleBackupTemporaries(executablePath_);
  if (!BackupFileExists(executablePath_)) {
    return false;
  }
  BackupRecord record;
  if (LoadBackupRecord(&record, UpdateFileStore(), executablePath_) != kResultOk) {
    // A record refused after it entered the store must not stay there: the store admits
    // one state record, and the resume check loads the file again.
    if (record.record != FileHandle{}) {
      ReleaseUpdateFiles();
    }
    return false;
  }
  return ConfirmUpdatedMonitor(record, false, mergedVersion);
}

ResultCode UpdateBookkeeping::LoadBackupOnStart(BookkeepingWindow& window) {
  startNotice_.clear();
  const std::string path = BackupPath(executablePath_);
  const BackupFileCheck check = CheckBackupFile(path);
  if (check.kind == BackupFileKind::kNone) {
    return kResultOk;
  }
  if (check.kind == BackupFileKind::kNotARecord) {
    std::string movedTo;
    int error = 0;
    // A file that is not a record is moved, not deleted; when the move works, the start goes on
    // without a record.
    if (SetAsideBackupFile(path, &movedTo, &error)) {
      startNotice_ = Say(kTextSetAside, path, movedTo);
      return kResultOk;
    }
    startNotice_ = Say(kTextCannotSetAside, path, std::strerror(error));
    return kErrCannotOpen;
  }
  // Any remaining kind (another owner, an open folder, not a file, a failed check) is refused
  // without loading.
  if (check.kind != BackupFileKind::kOurRecord) {
    startNotice_ = Say(kTextRecordNotUsed, path, WhyNotUsed(check));
    return kErrCannotOpen;
  }
  // resume_ is set before the load and is cleared again only on the checksum path below.
  resume_ = true;
  const ResultCode code = LoadBackupRecord(&backup_, UpdateFileStore(), executablePath_);
  // An inconsistent record of ours is deleted and everything is reset, so the start continues as
  // if there had been no file.
  if (code == kErrChecksum) {
    DeleteBackupFile(BackupPath(executablePath_));
    resume_ = false;
    backup_ = BackupRecord{};
    ReleaseUpdateFiles();
    return kResultOk;
  }
  if (code != kResultOk) {
    return code;
  }
  monitor_.SetKind(backup_.monitorKind);
  monitor_.SetModelName(backup_.model);
  monitor_.SetSerialNumber(backup_.serial);
  monitor_.SetVersionDigits(backup_.previousVersion);
  const std::uint32_t steps = ExpectedStepsFromBackup(backup_.record);
  window.SetProgressRange(0, ProgressRangeTop(steps));
  return kResultOk;
}

ResultCode UpdateBookkeeping::CaptureMonitorSettings() {
  // A resumed update keeps the record loaded at start; capturing again would replace the values
  // saved before the first change.
  if (resume_) {
    return kResultOk;
  }
  CHidDevice* device = monitor_.device();
  BackupMonitorValues values;
  values.monitorKind = monitor_.kind();
  values.model = monitor_.GetModelName();
  values.serial = monitor_.GetSerialNumber();
  // From here on the update's identity is the one its record holds, as on a resume, also
  // when the monitor could not say it: it is never asked again through this device object,
  // which the first mode switch deletes.
  monitor_.SetModelName(values.model);
  monitor_.SetSerialNumber(values.serial);
  ResultCode code = ReadSettingB8(device, &values.settingB8);
  if (code != kResultOk) {
    return code;
  }
  if (values.settingB8 != 0 && values.settingB8 != 1) {
    values.settingB8 = 0;
  }
  code = ReadSetting54(device, &values.setting54);
  if (code != kResultOk) {
    return code;
  }
  values.previousVersion = monitor_.GetVersionDigits(1);
  // When the version reads empty, B8 is cycled off and on with waits of 1 s and 3 s, and the
  // version is read once more; still empty gives kErrNoResponse. The saved B8 was read before this
  // cycle.
  if (values.previousVersion.empty()) {
    code = WriteSettingB8(device, 0);
    if (code != kResultOk) {
      return code;
    }
    SleepMs(1000);
    code = WriteSettingB8(device, 1);
    if (code != kResultOk) {
      return code;
    }
    SleepMs(3000);
    values.previousVersion = monitor_.GetVersionDigits(1);
    if (values.previousVersion.empty()) {
      return kErrNoResponse;
    }
  }
  // Each step runs only if the one before succeeded: create the record, switch setting 54 off,
  // save the file; the first failing code is returned.
  code = CreateBackupRecord(values, &backup_);
  if (code == kResultOk)
    code = WriteSetting54(device, 0);
  if (code == kResultOk)
    code = SaveBackupFile(&backup_, UpdateFileStore(), executablePath_);
  return code;
}

void UpdateBookkeeping::RestoreOnCancel() {
  // Stops at the first failure and deletes the file only once both settings are back, so a failed
  // restore leaves the record in place.
  if (backup_.record == FileHandle{} || backup_.stage != 100) {
    return;
  }
  CHidDevice* device = monitor_.device();
  if (WriteSetting54(device, backup_.setting54) != kResultOk) {
    return;
  }
  std::int32_t current = -1;  // a value the monitor cannot report as a setting
  if (ReadSettingB8(device, &current) != kResultOk) {
    return;
  }
  if (current == backup_.settingB8 || WriteSettingB8(device, backup_.settingB8) == kResultOk) {
    DeleteBackupFile(backup_.path);
  }
}

bool UpdateBookkeeping::VerifyUpdatedMonitor(std::string* mergedVersion) {
  return ConfirmUpdatedMonitor(backup_, true, mergedVersion);
}

std::uint16_t UpdateBookkeeping::EstimateUpdateMinutes(FileHandle updateFile) const {
  std::vector<std::uint16_t> durations;
  // Sub-images 1 to 3: from the file, each whose item reads; from the record, each still ahead of
  // its stage. Unreadable or absent ones are skipped, and each duration is cut to 16 bits.
  for (int id = 1; id <= 3; ++id) {
    if (updateFile != FileHandle{}) {
      SubImageInfo info;
      if (GetFileItem(kItemSubImage1 + id - 1, &info, sizeof info, updateFile) == kResultOk) {
        durations.push_back(static_cast<std::uint16_t>(info.duration));
      }
    } else if (const auto it = backup_.images.find(id);
               it != backup_.images.end() && SubImageAhead(id, backup_.stage)) {
      durations.push_back(static_cast<std::uint16_t>(it->second.duration));
    }
  }
  return MinutesForDurations(durations);
}

}  // namespace lf
