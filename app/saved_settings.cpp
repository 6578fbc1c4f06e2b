/*
 * Writes a backup record's saved settings back to a monitor, first leaving block mode when the
 * device has a block channel.
 */
#include "app/saved_settings.h"

#include "protocol/monitor_control.h"
#include "protocol/presence_commands.h"
#include "protocol/setting_commands.h"

namespace lf {

void RestoreSavedSettings(CHidDevice* device, const BackupRecord& record) {
  if (HasBlockChannel(device)) {
    FinishBlockMode(device);
  }
  WriteSetting53(device, record.setting53);
  WriteSetting54(device, record.setting54);
  // Setting 22 is written only where there is a handshake; the other four settings are written
  // unconditionally.
  if (HasHandshake(device)) {
    WriteSetting22(device, record.setting22);
  }
  WriteSetting45(device, record.setting45);
  WriteSettingB8(device, record.settingB8);
}

}  // namespace lf
