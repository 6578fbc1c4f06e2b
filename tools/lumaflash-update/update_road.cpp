#include "tools/lumaflash-update/update_road.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <system_error>
#include <thread>
#include <utility>

#include "discovery/device_class.h"
#include "discovery/device_list.h"
#include "platform/hid/transport_failure.h"
#include "session/exchange_logging.h"
#include "session/restart_policy.h"
#include "session/version_display.h"
#include "session/version_text.h"
#include "text/terminal_text.h"
#include "text/text_catalogue.h"
#include "text/text_format.h"
#include "tools/lumaflash-update/monitor_selection.h"
#include "transfer/engine_context.h"
#include "transfer/stage_codes.h"
#include "transfer/step_count.h"
#include "transfer/transfer_phase.h"
#include "transfer/transfer_stop.h"
#include "updatefile/update_store.h"

namespace lf::update_tool {

namespace {

// How often the waiting thread looks at a running worker and its progress.
constexpr auto kPollInterval = std::chrono::milliseconds(20);
constexpr std::uint16_t kTextDiscardHint = 1111;
constexpr std::uint16_t kTextNotStarted = 1178;
constexpr std::uint16_t kTextStopped = 1109;
constexpr std::uint16_t kTextEmulatedDiscardHint = 1306;
constexpr std::uint16_t kTextEmulatedStopped = 1307;
constexpr std::uint16_t kTextCancelled = 1124;
constexpr std::uint16_t kTextContinuing = 1125;
constexpr std::uint16_t kTextKeepAwake = 1277;

// A path as a shell takes it back: as it is when it holds only plain characters, else in
// single quotes.
std::string ShellWord(const std::string& path) {
  const bool plain = !path.empty() && path.find_first_not_of(
                                          "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                          "0123456789/._-+,:@%") == std::string::npos;
  if (plain) {
    return path;
  }
  std::string quoted = "'";
  for (const char c : path) {
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

}  // namespace

UpdateRoad::UpdateRoad(std::filesystem::path file, PowerCycle& powerCycle,
                       ExecutablePathSource executablePath)
    : file_(std::move(file)),
      powerCycle_(powerCycle),
      bookkeeping_(monitor_, backup_, executablePath),
      progressLine_(isatty(fileno(stdout)) != 0) {
  GetEngineContext() = EngineContext{};
  GetEngineContext().executablePath = std::move(executablePath);
}

void UpdateRoad::SetProgressRange(int low, int high) {
  progressLine_.SetRange(high - low);
}

ResultCode UpdateRoad::Run() {
  std::string finished;
  if (bookkeeping_.CheckLastUpdateOnStart(&finished)) {
    versionAfter_ = FormatVersion(finished);
    PrintComplete(versionAfter_);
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
  if (!bookkeeping_.startNotice().empty()) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", EscapeControls(bookkeeping_.startNotice()).c_str());
    messageShown_ = code != kResultOk;
  }
  recordUnreadable_ = code != kResultOk;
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
  model_ = monitor_.GetModelName();
  serial_ = monitor_.GetSerialNumber();
  versionBefore_ = FormatVersion(backup_.previousVersion);
  PrintMonitor(model_, serial_, versionBefore_);
  NoteLoggedMonitor(model_, serial_, monitor_.GetVersionDigits(0));
  if (ResumeReady()) {
    std::printf("%s\n", FormatText(LoadText(kTextContinuing),
                                   {std::string_view(EscapeControls(file_.string()))})
                            .c_str());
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
  SetProgressRange(0, ProgressRangeTop(ExpectedStepsFromFile(updateFile_)));
  return kResultOk;
}

ResultCode UpdateRoad::Update() {
  PrintEstimate(bookkeeping_.EstimateUpdateMinutes(updateFile_));
  if (confirmation_ != nullptr && !confirmation_->Confirm()) {
    declined_ = true;
  }
  if (interrupts_ != nullptr && interrupts_->Interrupted()) {
    PrintText(kTextNotStarted);
    interrupted_ = true;
    return kTransferStopped;
  }
  if (declined_) {
    PrintText(kTextCancelled);
    return kErrFailed;
  }
  hid::ForgetTransportFailure();
  // Held from before the first write until the update has ended, whichever way.
  const SleepInhibition awake(sleepInhibitor_, LoadText(kTextKeepAwake));
  ResultCode result = RunUpdateWorker();
  for (int restart = 0; restart < kConsoleRestartPolicy.restarts && !interrupted_; ++restart) {
    if (result == kResultOk || result == kErrNeedsPowerCycle) {
      break;
    }
    const ResultCode found = FindMonitorAgain();
    result = found == kResultOk ? RunUpdateWorker() : found;
  }
  if (interrupted_) {
    // Stopped before its first phase was recorded, the update is undone at closing.
    if (backup_.stage == StageNew) {
      PrintNote(kTextNotStarted);
    } else {
      PrintStopped();
    }
    return kTransferStopped;
  }
  return Finish(result);
}

ResultCode UpdateRoad::FindMonitorAgain() {
  monitor_.SetKind(backup_.monitorKind);
  monitor_.SetModelName(backup_.model);
  monitor_.SetSerialNumber(backup_.serial);
  return FindMonitorForRestart(kConsoleRestartPolicy,
                               [this] { return SelectMonitor(monitor_).code; });
}

bool UpdateRoad::StopWanted() {
  if (!interrupted_ && interrupts_ != nullptr && interrupts_->StopWanted()) {
    interrupted_ = true;
  }
  return interrupted_;
}

ResultCode UpdateRoad::RunUpdateWorker() {
  updateResult_ = MakeFailure(0);
  {
    CUpdateThread worker;
    worker.Start(this);
    while (worker.IsRunning() && !StopWanted()) {
      progressLine_.Show(progress_.load());
      std::this_thread::sleep_for(kPollInterval);
    }
    // Leaving the scope stops a worker that still runs at its next exchange.
  }
  progressLine_.Show(progress_.load());
  progressLine_.Finish();
  // The monitor's device object changes with every switch into and out of its loader, and
  // the list deletes the old one: with none left the monitor has no device until found again.
  monitor_.SetDevice(GetCurrentUpdateDevice());
  ReadBackupRecord(&backup_);
  return updateResult_;
}

ResultCode UpdateRoad::Finish(ResultCode updateResult) {
  if (updateResult == kResultOk) {
    bookkeeping_.DeleteFinishedRecord();
    versionAfter_ = GetBackupVersionText(backup_);
    PrintComplete(versionAfter_);
    return kResultOk;
  }
  if (updateResult == kErrNeedsPowerCycle) {
    if (interrupts_ != nullptr) {
      interrupts_->WritingEnded();
    }
    const bool back =
        powerCycle_.AwaitMonitorBack(monitor_.GetModelName(), monitor_.GetSerialNumber());
    if (!back && interrupts_ != nullptr && interrupts_->StopWanted()) {
      // The firmware is written; the record stays, and the next run verifies the monitor.
      interrupted_ = true;
      PrintStopped();
      return kTransferStopped;
    }
    std::string version;
    if (back && bookkeeping_.VerifyUpdatedMonitor(&version)) {
      versionAfter_ = FormatVersion(version);
      PrintComplete(versionAfter_);
      return kResultOk;
    }
  }
  return updateResult;
}

void UpdateRoad::PrintComplete(const std::string& displayVersion) {
  update_tool::PrintComplete(displayVersion);
  // A finished update whose backup file stayed: the next run would find it again.
  const std::string undeleted = bookkeeping_.DeletionFailureText();
  if (!undeleted.empty()) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", undeleted.c_str());
  }
}

void UpdateRoad::Close() {
  // Undoes the capture while nothing of the update has been recorded (stage 100), also
  // after attempts that all failed before their first phase ended.
  bookkeeping_.RestoreOnCancel();
  ReleaseUpdateFiles();
  RemoveDevices(kClassAll);
}

void UpdateRoad::Report(ResultCode code) {
  if (declined_ || interrupted_) {
    return;
  }
  if (messageShown_) {
    PrintResultCode(code);
  } else {
    PrintFailure(code, backup_);
  }
  PrintDetailLine(ResultDetailLines(code, DetailContext()));
  // A resumed update that keeps failing, or a record that cannot be loaded at all, must not
  // trap the user.
  if (recordUnreadable_ || ResumeReady()) {
    PrintDiscardHint();
  }
}

void UpdateRoad::PrintStopped() const {
  if (stateFile_.empty()) {
    PrintNote(kTextStopped);
  } else {
    PrintNote(kTextEmulatedStopped, EscapeControls(ShellWord(stateFile_.string())));
  }
}

void UpdateRoad::PrintDiscardHint() const {
  if (stateFile_.empty()) {
    PrintNote(kTextDiscardHint);
  } else {
    PrintNote(kTextEmulatedDiscardHint, EscapeControls(ShellWord(stateFile_.string())));
  }
}

ResultDetailContext UpdateRoad::DetailContext() {
  return {file_.string(), monitor_.GetModelName(), monitor_.GetVersionDigits(0), fileFindings_};
}

}  // namespace lf::update_tool
