#include "transfer/transfer_procedure.h"

#include "protocol/monitor_control.h"
#include "protocol/presence_commands.h"
#include "protocol/setting_commands.h"
#include "transfer/engine_context.h"
#include "transfer/transfer_backup_items.h"
#include "transfer/transfer_block_image.h"
#include "transfer/transfer_mode_switch.h"
#include "transfer/transfer_phase.h"
#include "transfer/transfer_progress.h"
#include "transfer/transfer_settings.h"
#include "transfer/transfer_verify.h"
#include "updatefile/backup_record.h"
#include "updatefile/update_store.h"

namespace lf {

namespace {

const SubImageInfo* FindSubImage(const EngineContext& context, int id) {
  const auto it = context.subImages.find(id);
  return it == context.subImages.end() ? nullptr : &it->second;
}

LoaderImage LoaderImageOf(const EngineContext& context, const SubImageInfo& info) {
  LoaderImage image;
  image.data = SubImagePayload(info);
  image.length = info.size;
  image.callback = context.progress;
  image.record = context.progressRecord;
  return image;
}

// A mode switch that found no device leaves the old object only while the device list
// still holds it: a monitor that left the bus has been deleted by the list.
void KeepDeviceIfListed(EngineContext& context) {
  if (!IsListedDevice(context.device)) {
    context.device = nullptr;
  }
}

ResultCode SwitchToLoader(EngineContext& context) {
  SetTransferPhase(TransferPhase::kSwitchingToLoader);
  CHidDevice* device = EnterUpdateMode(context.device, context.progress, context.progressRecord);
  if (device == nullptr) {
    KeepDeviceIfListed(context);
    return kErrNoResponse;
  }
  context.device = device;
  return kResultOk;
}

// Back to normal mode: the restarted monitor becomes the current device, the record notes
// that it has left its loader, and setting 45 goes back on.
ResultCode SwitchToNormal(EngineContext& context) {
  SetTransferPhase(TransferPhase::kWaitingForRestart);
  CHidDevice* device = LeaveUpdateMode(context.device, context.progress, context.progressRecord);
  if (device == nullptr) {
    KeepDeviceIfListed(context);
    return kErrNeedsPowerCycle;
  }
  context.device = device;
  const ResultCode code = StoreMonitorKind(context, kMonitorKindNormal);
  return code == kResultOk ? WriteSetting45(context.device, 1) : code;
}

ResultCode WriteLoaderSubImage(EngineContext& context, int id, std::uint32_t target) {
  SetTransferPhase(id == 2 ? TransferPhase::kWritingSubImage2 : TransferPhase::kWritingSubImage3);
  const SubImageInfo& info = context.subImages.at(id);
  return WriteLoaderImage(context.loaderGuard, context.device, target, LoaderImageOf(context, info),
                          info.start, info.end);
}

// What only the monitor can tell: whether sub-image 1 fits its block channel. Asked before
// anything on the monitor changes, a sub-image it cannot take ends the update as a file
// this monitor cannot be updated with, the monitor as it was.
ResultCode CheckImage1Fits(EngineContext& context) {
  return lf::CheckImage1Fits(context.device, context.updateFile);
}

ResultCode RunNewPhase(EngineContext& context) {
  SetTransferPhase(TransferPhase::kPreparing);
  if (context.updateFile == FileHandle{}) {
    return kErrInvalid;
  }
  ResultCode code = CheckImage1Fits(context);
  if (code == kResultOk)
    code = SaveMonitorSettings(context);
  if (code == kResultOk)
    code = AttachPackageToStateRecord(context.updateFile);
  if (code == kResultOk)
    code = LoadBackupItems(context);
  return code == kResultOk ? StoreStage(context, StageSettingsSaved) : code;
}

ResultCode RunImage1Phase(EngineContext& context) {
  SetTransferPhase(TransferPhase::kWritingBlock);
  if (const SubImageInfo* info = FindSubImage(context, 1); info != nullptr) {
    const std::uint8_t* data = SubImagePayload(*info);
    if (data == nullptr) {
      return kErrInvalid;
    }
    const ResultCode code =
        WriteBlockImage(context.device, data, info->size, context.progress, context.progressRecord);
    if (code != kResultOk) {
      return code;
    }
  }
  return StoreStage(context, StageImage1Done);
}

ResultCode RunImage2Phase(EngineContext& context) {
  if (FindSubImage(context, 2) != nullptr) {
    // The kind is stored before the switch: from here on the monitor may run its loader.
    ResultCode code = StoreMonitorKind(context, kMonitorKindLoader);
    if (code == kResultOk)
      code = SwitchToLoader(context);
    if (code == kResultOk)
      code = WriteLoaderSubImage(context, 2, 0);
    if (code == kResultOk && FindSubImage(context, 3) == nullptr)
      code = SwitchToNormal(context);
    if (code != kResultOk) {
      return code;
    }
  }
  return StoreStage(context, StageImage2Done);
}

ResultCode RunImage3Phase(EngineContext& context) {
  if (FindSubImage(context, 3) != nullptr) {
    // As for sub-image 2, the kind is stored before the switch: a record saved only after
    // it would, when that save fails or the power goes in between, send the next run
    // looking for a monitor in normal mode while it runs its loader.
    ResultCode code = StoreMonitorKind(context, kMonitorKindLoader);
    if (code == kResultOk)
      code = SwitchToLoader(context);
    if (code == kResultOk)
      code = WriteLoaderSubImage(context, 3, 1);
    if (code == kResultOk)
      code = SwitchToNormal(context);
    if (code != kResultOk) {
      return code;
    }
  }
  return StoreStage(context, StageImage3Done);
}

ResultCode RunFinishPhase(EngineContext& context) {
  SetTransferPhase(TransferPhase::kVerifying);
  ResultCode code = VerifyVersion(context.device, context.targetVersion);
  if (code == kResultOk && HasBlockChannel(context.device)) {
    code = FinishBlockMode(context.device);
    if (code == kErrMissingUsage) {
      code = kResultOk;
    }
  }
  if (code == kResultOk) {
    SetTransferPhase(TransferPhase::kRestoringSettings);
    code = RestoreMonitorSettings(context);
  }
  return code == kResultOk ? StoreStage(context, StageComplete) : code;
}

// The phases after loading the record, each only at its stage code.
ResultCode RunPhases(EngineContext& context) {
  ResultCode code = kResultOk;
  if (context.stage == StageNew) {
    code = RunNewPhase(context);
  }
  if (code == kResultOk && context.monitorKind != kMonitorKindLoader) {
    // The preparation runs on every call outside the loader stretch, whatever the stage.
    SetTransferPhase(TransferPhase::kPreparing);
    code = PrepareMonitor(context.device);
    if (code == kResultOk && context.stage == StageSettingsSaved) {
      code = StoreStage(context, StagePrepared);
    }
  }
  if (code == kResultOk && context.stage == StagePrepared)
    code = RunImage1Phase(context);
  if (code == kResultOk && context.stage == StageImage1Done)
    code = RunImage2Phase(context);
  if (code == kResultOk && context.stage == StageImage2Done)
    code = RunImage3Phase(context);
  if (code == kResultOk && context.stage == StageImage3Done)
    code = RunFinishPhase(context);
  return code;
}

}  // namespace

ResultCode CheckImage1Fits(CHidDevice* device, FileHandle updateFile) {
  SubImageInfo info{};
  if (!HasFileItem(kItemSubImage1, updateFile) ||
      GetFileItem(kItemSubImage1, &info, sizeof info, updateFile) != kResultOk) {
    return kResultOk;
  }
  if (!HasBlockChannel(device)) {
    return kErrNoFittingBlock;
  }
  const ResultCode code = CheckBlockCapacity(device, info.size);
  return code == kErrImageTooLarge ? kErrNoFittingBlock : code;
}

ResultCode RunUpdate(CHidDevice* device, ProgressRecord* record, FileHandle updateFile,
                     FileHandle backupRecord) {
  // The connected-device list owns every monitor object and deletes those that leave the
  // bus; a device it no longer holds (one kept from before a failed mode switch) counts as
  // no device rather than being used, and a refused update leaves no device either.
  EngineContext& context = GetEngineContext();
  context.device = nullptr;
  if (device == nullptr || !IsListedDevice(device)) {
    return kErrInvalid;
  }
  context.device = device;
  context.progress = UpdateProgress;
  // The record lives in the caller's frame: never keep one from an earlier call.
  context.progressRecord = record;
  if (updateFile != FileHandle{}) {
    context.updateFile = updateFile;
  }
  if (backupRecord == FileHandle{}) {
    return kErrInvalid;
  }
  context.backupRecord = backupRecord;
  // The record this update works on is the one a package may be attached to.
  ResultCode code = SetStateRecordInUse(backupRecord);
  if (code == kResultOk)
    code = LoadBackupItems(context);
  return code == kResultOk ? RunPhases(context) : code;
}

}  // namespace lf
