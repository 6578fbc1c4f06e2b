/*
 * Gives up an interrupted update. It loads the backup record, shows what it holds, and asks unless
 * told yes. It then writes the saved settings back to the matching connected monitor. Last, it
 * deletes the record, or moves the file aside when it is not a record of ours. StageText and Say
 * turn catalogue text ids into printed lines. Every path after the load calls ReleaseUpdateFiles
 * before it returns.
 */
#include "tools/lumaflash-update/discard_interrupted.h"

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "discovery/device_class.h"
#include "discovery/device_list.h"
#include "discovery/monitor_entry.h"
#include "protocol/setting_commands.h"
#include "session/saved_settings.h"
#include "session/version_text.h"
#include "text/terminal_text.h"
#include "text/text_catalogue.h"
#include "text/text_format.h"
#include "tools/lumaflash-update/exit_status.h"
#include "tools/lumaflash-update/update_confirmation.h"
#include "tools/lumaflash-update/update_output.h"
#include "updatefile/backup_record.h"
#include "updatefile/update_store.h"

namespace lf::update_tool {

namespace {

constexpr std::uint16_t kTextNoTerminal = 1110;
constexpr std::uint16_t kTextNothingRecorded = 1112;
constexpr std::uint16_t kTextRecordedIn = 1113;
constexpr std::uint16_t kTextRecordMonitor = 1114;
constexpr std::uint16_t kTextRecordStage = 1115;
constexpr std::uint16_t kTextRecordVersions = 1116;
constexpr std::uint16_t kTextWhatGivingUpMeans = 1117;
constexpr std::uint16_t kTextGiveUp = 1118;
constexpr std::uint16_t kTextSettingsRestored = 1119;
constexpr std::uint16_t kTextSettingsNotRestored = 1120;
constexpr std::uint16_t kTextGivenUp = 1121;
constexpr std::uint16_t kTextCannotRemove = 1122;
constexpr std::uint16_t kTextNothingChanged = 1123;
constexpr std::uint16_t kTextSettingsPartlyRestored = 1126;
constexpr std::uint16_t kTextSetAside = 1300;

// The stage codes and the words that say how far the update got.
constexpr struct {
  std::int32_t stage;
  std::uint16_t textId;
} kStageTexts[] = {{100, 1130}, {200, 1131}, {300, 1132}, {400, 1133},
                   {500, 1134}, {600, 1135}, {1000, 1136}};

// Looks the stage up in kStageTexts. A stage with no row, such as 250, is printed as its decimal
// number, "250".
std::string StageText(std::int32_t stage) {
  for (const auto& row : kStageTexts) {
    if (row.stage == stage) {
      return LoadText(row.textId);
    }
  }
  return std::to_string(stage);
}

void Say(std::uint16_t textId, std::initializer_list<TextArg> args = {}) {
  std::printf("%s\n", FormatText(LoadText(textId), args).c_str());
}

void ShowRecord(const BackupRecord& backup) {
  Say(kTextRecordedIn, {std::string_view(EscapeControls(backup.path))});
  Say(kTextRecordMonitor, {std::string_view(EscapeControls(backup.model)),
                           std::string_view(EscapeControls(backup.serial))});
  Say(kTextRecordStage, {std::string_view(StageText(backup.stage))});
  // With no target version the line shows "-". Otherwise the target is merged with the previous
  // version before it is formatted.
  const std::string target =
      backup.targetVersion.empty()
          ? std::string("-")
          : FormatVersion(MergeVersion(backup.targetVersion, backup.previousVersion));
  Say(kTextRecordVersions, {std::string_view(EscapeControls(FormatVersion(backup.previousVersion))),
                            std::string_view(EscapeControls(target))});
}

// Writes back what the record saved; true when every write succeeded. A record at stage 100
// comes from the capture alone, which saved settings 54 and B8 and changed only 54: its
// settings 53, 45 and 22 are still zero, and writing them would switch off what the user
// had on.
bool WriteBackSavedSettings(CHidDevice* device, const BackupRecord& backup) {
  if (backup.stage == 100) {
    // The B8 write is the left operand of the &&, so it runs even when the 54 write failed. Both
    // writes are tried, and either failure gives false.
    const bool wrote54 = WriteSetting54(device, backup.setting54) == kResultOk;
    return WriteSettingB8(device, backup.settingB8) == kResultOk && wrote54;
  }
  return RestoreSavedSettings(device, backup);
}

}  // namespace

int DiscardInterrupted(bool yes, std::FILE* in, const ExecutablePathSource& executablePath) {
  if (!BackupFileExists(executablePath)) {
    Say(kTextNothingRecorded);
    return kExitOk;
  }
  BackupRecord backup;
  const ResultCode loaded = LoadBackupRecord(&backup, UpdateFileStore(), executablePath);
  if (loaded != kResultOk) {
    // A record that cannot be read is still given up: it can only block every later run.
    PrintFailure(loaded, BackupRecord{});
    // The path comes from BackupPath, so the removal or setting aside below has a file to act on
    // even though nothing was loaded.
    backup.path = BackupPath(executablePath);
  } else {
    ShowRecord(backup);
  }
  Say(kTextWhatGivingUpMeans);
  if (!yes) {
    // With no terminal on in there is nobody to ask, so the run stops with kExitNotConfirmed and
    // changes nothing.
    if (isatty(fileno(in)) == 0) {
      PrintNote(kTextNoTerminal);
      ReleaseUpdateFiles();
      return kExitNotConfirmed;
    }
    if (!AskYes(in, stdout, LoadText(kTextGiveUp).c_str())) {
      Say(kTextNothingChanged);
      ReleaseUpdateFiles();
      return kExitNotConfirmed;
    }
  }
  // Settings are written back only from a record that loaded, and only to a monitor found by the
  // record's model and serial.
  if (loaded == kResultOk) {
    CHidWin* device = FindConnectedMonitor(backup.model, backup.serial);
    if (device != nullptr) {
      Say(WriteBackSavedSettings(device, backup) ? kTextSettingsRestored
                                                 : kTextSettingsPartlyRestored);
    } else {
      Say(kTextSettingsNotRestored);
    }
    // The device list is emptied again once the writes are done.
    RemoveDevices(kClassAll);
  }
  ReleaseUpdateFiles();
  std::error_code error;
  // Only an unreadable file that CheckBackupFile does not see as our own record is set aside. An
  // unreadable record of ours is deleted like a readable one.
  if (loaded != kResultOk && CheckBackupFile(backup.path).kind != BackupFileKind::kOurRecord) {
    // Not a record of ours: the user's file is moved aside, never deleted.
    std::string movedTo;
    int failed = 0;
    if (!SetAsideBackupFile(backup.path, &movedTo, &failed)) {
      // failed holds an error number, which the generic category turns into text.
      PrintNote(kTextCannotRemove, std::generic_category().message(failed));
      return kExitFailed;
    }
    Say(kTextSetAside,
        {std::string_view(EscapeControls(backup.path)), std::string_view(EscapeControls(movedTo))});
    return kExitOk;
  }
  std::filesystem::remove(backup.path, error);
  if (error) {
    PrintNote(kTextCannotRemove, error.message());
    return kExitFailed;
  }
  Say(kTextGivenUp);
  return kExitOk;
}

}  // namespace lf::update_tool
