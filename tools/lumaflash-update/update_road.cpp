#include "tools/lumaflash-update/update_road.h"

#include <chrono>
#include <cstdio>
#include <system_error>
#include <thread>
#include <utility>

#include "app/version_display.h"
#include "app/version_text.h"
#include "discovery/device_class.h"
#include "discovery/device_list.h"
#include "tools/lumaflash-update/monitor_selection.h"
#include "transfer/engine_context.h"
#include "transfer/stage_codes.h"
#include "transfer/step_count.h"
#include "updatefile/update_store.h"

namespace lf::update_tool {

namespace {

// How often the waiting thread looks at a running worker and its progress.
constexpr auto kPollInterval = std::chrono::milliseconds(20);
// An update attempt that fails is started again silently this many times.
constexpr int kUpdateRestarts = 3;

}  // namespace

UpdateRoad::UpdateRoad(std::filesystem::path file, PowerCycle& powerCycle,
                       ExecutablePathSource executablePath)
    : file_(std::move(file)),
      powerCycle_(powerCycle),
      bookkeeping_(monitor_, backup_, executablePath) {
  GetEngineContext() = EngineContext{};
  GetEngineContext().executablePath = std::move(executablePath);
}

void UpdateRoad::SetProgressRange(int low, int high) {
  progressLine_.SetRange(high - low);
}

ResultCode UpdateRoad::Run() {
  std::string finished;
  if (bookkeeping_.CheckLastUpdateOnStart(&finished)) {
    PrintComplete(FormatVersion(finished));
    Close();
    return kResultOk;
  }
  ResultCode code = Start();
  if (code == kResultOk && !ResumeReady()) {
    code = CheckFile();
  }
  if (code == kResultOk) {
    code = Update();
  }
  if (Failed(code)) {
    Report(code);
  }
  Close();
  return code;
}

ResultCode UpdateRoad::Start() {
  ResultCode code = bookkeeping_.LoadBackupOnStart(*this);
  if (code == kResultOk) {
    code = SelectAndCapture();
  }
  if (code == kResultOk) {
    ShowMonitorTexts();
  }
  return code;
}

ResultCode UpdateRoad::SelectAndCapture() {
  const Selection selection = SelectMonitor(monitor_);
  if (selection.ownTextId != 0) {
    PrintText(static_cast<std::uint16_t>(selection.ownTextId));
    messageShown_ = true;
  }
  if (selection.code != kResultOk) {
    return selection.code;
  }
  if (monitor_.HasHandshake()) {
    const ResultCode code = monitor_.RunHandshake();
    if (code != kResultOk) {
      return code;
    }
  }
  return bookkeeping_.CaptureMonitorSettings();
}

bool UpdateRoad::ResumeReady() const {
  return bookkeeping_.resume() && backup_.stage != StageNew;
}

void UpdateRoad::ShowMonitorTexts() {
  PrintMonitor(monitor_.GetModelName(), monitor_.GetSerialNumber(),
               FormatVersion(backup_.previousVersion));
  if (ResumeReady()) {
    std::printf("Continuing the interrupted update recorded in the backup file; %s is not read.\n",
                file_.string().c_str());
    PrintTargetVersion(GetBackupVersionText(backup_));
  }
}

ResultCode UpdateRoad::CheckFile() {
  CFileThread worker;
  worker.SetOwner(this);
  worker.SetPath(file_);
  fileResult_ = MakeFailure(0);
  worker.Resume();
  while (worker.IsRunning()) {
    std::this_thread::sleep_for(kPollInterval);
  }
  if (fileResult_ != kResultOk) {
    return fileResult_;
  }
  PrintTargetVersion(GetFileVersionText(updateFile_, monitor_));
  SetProgressRange(0, static_cast<int>(ExpectedStepsFromFile(updateFile_) & 0xFFFFu));
  return kResultOk;
}

ResultCode UpdateRoad::Update() {
  PrintEstimate(bookkeeping_.EstimateUpdateMinutes(updateFile_));
  if (confirmation_ != nullptr && !confirmation_->Confirm()) {
    std::printf("Cancelled: nothing was written to the monitor.\n");
    declined_ = true;
    return kErrFailed;
  }
  ResultCode result = RunUpdateWorker();
  for (int restart = 0; restart < kUpdateRestarts; ++restart) {
    if (result == kResultOk || result == kErrNeedsPowerCycle) {
      break;
    }
    result = RunUpdateWorker();
  }
  return Finish(result);
}

ResultCode UpdateRoad::RunUpdateWorker() {
  updateResult_ = MakeFailure(0);
  {
    CUpdateThread worker;
    worker.Start(this);
    while (worker.IsRunning()) {
      progressLine_.Show(progress_.load());
      std::this_thread::sleep_for(kPollInterval);
    }
  }
  progressLine_.Show(progress_.load());
  progressLine_.Finish();
  // The monitor's device object changes with every switch into and out of its loader.
  if (GetCurrentUpdateDevice() != nullptr) {
    monitor_.SetDevice(GetCurrentUpdateDevice());
  }
  ReadBackupRecord(&backup_);
  return updateResult_;
}

ResultCode UpdateRoad::Finish(ResultCode updateResult) {
  if (updateResult == kResultOk) {
    std::error_code ignored;
    std::filesystem::remove(backup_.path, ignored);
    PrintComplete(GetBackupVersionText(backup_));
    return kResultOk;
  }
  if (updateResult == kErrNeedsPowerCycle) {
    std::string version;
    if (powerCycle_.AwaitMonitorBack(monitor_.GetModelName(), monitor_.GetSerialNumber()) &&
        bookkeeping_.VerifyUpdatedMonitor(&version)) {
      PrintComplete(FormatVersion(version));
      return kResultOk;
    }
  }
  return updateResult;
}

void UpdateRoad::Close() {
  // Undoes the capture while nothing of the update has been recorded (stage 100), also
  // after attempts that all failed before their first phase ended.
  bookkeeping_.RestoreOnCancel();
  ReleaseUpdateFiles();
  RemoveDevices(kClassAll);
}

void UpdateRoad::Report(ResultCode code) {
  if (declined_) {
    return;
  }
  if (messageShown_) {
    PrintResultCode(code);
  } else {
    PrintFailure(code, backup_);
  }
}

}  // namespace lf::update_tool
