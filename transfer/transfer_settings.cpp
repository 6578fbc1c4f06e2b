#include "transfer/transfer_settings.h"

#include "protocol/monitor_control.h"
#include "protocol/monitor_usages.h"
#include "protocol/presence_commands.h"
#include "protocol/setting_commands.h"
#include "protocol/usage_access.h"
#include "transfer/transfer_backup_items.h"

namespace lf {

namespace {

constexpr std::uint32_t kSettingA4On = 1200;

// Runs each step in turn until one fails.
template <typename... Steps>
ResultCode Sequence(Steps... steps) {
  ResultCode code = kResultOk;
  ((code = code == kResultOk ? steps() : code), ...);
  return code;
}

// Setting 45 as the restore will write it back. A monitor that expresses it through the A4
// value (1200 for on) is read there, so that the restore does not switch off a setting the
// monitor had on before the update. That read is a courtesy: when it fails, the setting is
// recorded as off, as for a monitor without setting 45, and the update goes on.
ResultCode ReadSavedSetting45(CHidDevice* device, std::int32_t* value) {
  if (HasSetting45(device)) {
    return ReadSetting45(device, value);
  }
  *value = 0;
  std::uint32_t a4 = 0;
  if (HasSettingA4(device) &&
      ReadValue(device, usage::kPageStatus, usage::kSettingA4, &a4) == kResultOk &&
      a4 == kSettingA4On) {
    *value = 1;
  }
  return kResultOk;
}

}  // namespace

ResultCode SaveMonitorSettings(EngineContext& context) {
  CHidDevice* device = context.device;
  RunHandshake(device);
  return Sequence([&] { return ReadSavedSetting45(device, &context.saved45); },
                  [&] { return WriteBackupItem(context, kItemSetting45); },
                  [&] { return ReadSetting53(device, &context.saved53); },
                  [&] { return WriteBackupItem(context, kItemSetting53); },
                  [&] {
                    if (!HasHandshake(device)) {
                      return kResultOk;
                    }
                    std::int32_t value = context.saved22;
                    const ResultCode code = ReadSetting22(device, &value);
                    if (code == kResultOk) {
                      context.saved22 = static_cast<std::uint16_t>(value & 0xFF);
                      return WriteBackupItem(context, kItemSetting22);
                    }
                    return code;
                  });
}

ResultCode PrepareMonitor(CHidDevice* device) {
  return Sequence(
      [&] { return WriteSetting45(device, 1); }, [&] { return WriteSettingB8(device, 0); },
      [&] { return WriteSettingB8(device, 1); }, [&] { return WriteSetting54(device, 0); },
      [&] { return WriteSetting53(device, 0); },
      [&] { return HasHandshake(device) ? WriteSetting22(device, 0) : kResultOk; },
      [&] { return HasHandshake(device) ? RunHandshake(device) : kResultOk; });
}

ResultCode RestoreMonitorSettings(EngineContext& context) {
  CHidDevice* device = context.device;
  return Sequence([&] { return WriteSetting53(device, context.saved53); },
                  [&] { return WriteSetting54(device, context.saved54); },
                  [&] {
                    if (HasHandshake(device)) {
                      WriteSetting22(device, context.saved22);
                    }
                    return kResultOk;
                  },
                  [&] { return WriteSetting45(device, context.saved45); },
                  [&] { return WriteSettingB8(device, context.savedB8); });
}

}  // namespace lf
