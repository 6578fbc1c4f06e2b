/*
 * Tests for optional controls by asking IsUsagePresent about one usage each, so callers can choose
 * between the block-channel and array paths or skip settings a monitor lacks. IsUpdateMode takes
 * the presence of the update-mode marker on the channel page as its answer.
 */
#include "protocol/presence_commands.h"

#include "protocol/monitor_usages.h"
#include "protocol/usage_access.h"

namespace lf {

bool HasBlockChannel(CHidDevice* device) {
  return IsUsagePresent(device, usage::kPageChannel, usage::kBlockHeader);
}

bool HasHandshake(CHidDevice* device) {
  return IsUsagePresent(device, usage::kPageHandshake, usage::kHandshake);
}

bool HasSetting54(CHidDevice* device) {
  return IsUsagePresent(device, usage::kPageStatus, usage::kSetting54);
}

bool HasSetting45(CHidDevice* device) {
  return IsUsagePresent(device, usage::kPageStatus, usage::kSetting45);
}

bool HasSettingA4(CHidDevice* device) {
  return IsUsagePresent(device, usage::kPageStatus, usage::kSettingA4);
}

bool HasSetting53(CHidDevice* device) {
  return IsUsagePresent(device, usage::kPageStatus, usage::kSetting53);
}

ResultCode IsUpdateMode(CHidDevice* device, bool* updateMode) {
  if (device == nullptr) {
    return kErrNoResponse;
  }
  if (updateMode == nullptr) {
    return kErrInvalid;
  }
  const ResultCode code =
      QueryUsagePresence(device, usage::kPageChannel, usage::kUpdateModeMarker, updateMode);
  // An absent marker (kErrNotFound) is a normal answer rather than a failure, and only other
  // failures give kErrNoResponse.
  if (Failed(code) && code != kErrNotFound) {
    return kErrNoResponse;
  }
  return kResultOk;
}

}  // namespace lf
