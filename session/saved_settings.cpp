/*
 * Writes each saved setting in turn; note folds every result into wrote without stopping, so each
 * write is still tried after a refusal, and the result is true only when all of them succeeded.
 */
#include "session/saved_settings.h"

#include "protocol/monitor_control.h"
#include "protocol/presence_commands.h"
#include "protocol/setting_commands.h"

namespace lf {

bool RestoreSavedSettings(CHidDevice* device, const BackupRecord& record) {
  bool wrote = true;
  const auto note = [&wrote](ResultCode code) { wrote = wrote && code == kResultOk; };
  if (HasBlockChannel(device)) {
    note(FinishBlockMode(device));
  }
  note(WriteSetting53(device, record.setting53));
  note(WriteSetting54(device, record.setting54));
  if (HasHandshake(device)) {
    note(WriteSetting22(device, record.setting22));
  }
  note(WriteSetting45(device, record.setting45));
  note(WriteSettingB8(device, record.settingB8));
  return wrote;
}

}  // namespace lf
