// The main window's two workers: starting them, the poll that sees them end, the silent
// restarts of a failed update, and what the window shows at the end of an update.
#include <QProgressBar>
#include <QThread>
#include <QTimerEvent>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/lumaflash_user_dlg.h"
#include "dialogs/reboot_dlg.h"
#include "discovery/monitor_refind.h"
#include "platform/hid/transport_failure.h"
#include "session/restart_policy.h"
#include "session/status_text.h"
#include "session/version_display.h"
#include "session/version_text.h"
#include "transfer/engine_context.h"
#include "transfer/step_count.h"

namespace lf {

void CLumaflashUserDlg::StartFileCheck(const QString& path) {
  EnableControl(kIdSelectFile, false);
  EnableControl(kIdUpdate, false);
  filePath_ = path.toStdString();
  fileFindings_ = {};
  m_pFileThread = std::make_unique<CFileThread>();
  m_pFileThread->SetOwner(this);
  m_pFileThread->SetPath(std::filesystem::path(path.toStdString()));
  m_pFileThread->Resume();
  StartPollTimer();
}

void CLumaflashUserDlg::StartUpdateWorker() {
  if (m_nRetryCount == 0) {
    hid::ForgetTransportFailure();  // the details name this update's refusal, no older one
    KeepAwake();
  }
  m_pUpdateThread = std::make_unique<CUpdateThread>();
  m_pUpdateThread->Start(this);
  StartPollTimer();
  if (m_nRetryCount == 0) {
    BeginUpdateStatus();
  }
}

void CLumaflashUserDlg::StartPollTimer() {
  pollTimer_.start(setup_.pollPeriodMs, this);
}

void CLumaflashUserDlg::timerEvent(QTimerEvent* event) {
  if (event->timerId() == progressTimer_.timerId()) {
    ShowProgress(workerPosition_.load());
    return;
  }
  if (event->timerId() != pollTimer_.timerId()) {
    CTemplateDialog::timerEvent(event);
    return;
  }
  if (PollFileCheck()) {
    PollUpdate();
  }
}

// False when a rejected file ended this tick.
bool CLumaflashUserDlg::PollFileCheck() {
  if (m_pFileThread == nullptr || m_pFileThread->IsRunning()) {
    return true;
  }
  m_pFileThread.reset();
  pollTimer_.stop();
  EndWaitCursor();
  if (m_nFileResult != kResultOk) {
    ShowStatus(StatusBeforeFile());
    ShowResultMessage(m_nFileResult);
    EnableControl(kIdSelectFile, true);
    SetText(kIdFileVersion, {});
    return false;
  }
  ShowFileStatus();
  SetText(kIdFileVersion, GetFileVersionText(m_pUpdateFile, m_monitor));
  EnableControl(kIdUpdate, true);
  EnableControl(kIdSelectFile, true);
  // Update is what comes next.
  Control(kIdUpdate)->setFocus();
  SetProgressRange(0, ProgressRangeTop(ExpectedStepsFromFile(m_pUpdateFile)));
  return true;
}

void CLumaflashUserDlg::PollUpdate() {
  if (m_pUpdateThread == nullptr) {
    return;
  }
  if (m_pUpdateThread->IsRunning()) {
    ShowUpdateStatus();
    return;
  }
  m_pUpdateThread.reset();
  pollTimer_.stop();
  ShowProgress(workerPosition_.load());
  // Closing is no longer refused: what the message said is past.
  if (closeRefused_ != nullptr) {
    closeRefused_->close();
  }
  // The object the update began with is deleted by the list at its first mode switch: the
  // monitor goes on with the update's last object, or none until it is found again.
  m_monitor.SetDevice(GetCurrentUpdateDevice());
  ReadBackupRecord(&m_backup);
  FinishUpdate(m_nUpdateResult);
}

void CLumaflashUserDlg::FinishUpdate(ResultCode result) {
  if (result == kResultOk || result == kErrNeedsPowerCycle ||
      m_nRetryCount >= static_cast<unsigned>(kWindowRestartPolicy.restarts)) {
    EndUpdateStatus();
  }
  if (result == kResultOk) {
    bookkeeping_.DeleteFinishedRecord();
    RecordInHistory(result, GetBackupVersionText(m_backup));
    ShowComplete(GetBackupVersionText(m_backup));
  } else if (result == kErrNeedsPowerCycle) {
    CRebootDlg reboot(this);
    if (setup_.powerCycleWatch != nullptr) {
      reboot.SetPowerCycleWatch(setup_.powerCycleWatch);
    }
    std::string version;
    if (reboot.DoModal() == kIdOk && bookkeeping_.VerifyUpdatedMonitor(&version)) {
      RecordInHistory(kResultOk, FormatVersion(version));
      ShowComplete(FormatVersion(version));
    } else {
      RecordInHistory(kErrNeedsPowerCycle, {});
      ShowResultMessage(kErrNeedsPowerCycle);
    }
  } else if (m_nRetryCount < static_cast<unsigned>(kWindowRestartPolicy.restarts)) {
    ++m_nRetryCount;
    // The object the failed attempt ended with may have been deleted by the device list
    // (the monitor left the bus, or changed its mode): the restart finds the monitor again.
    FindMonitorForRestart(kWindowRestartPolicy, [this] {
      m_monitor.SetDevice(RefindMonitor(m_monitor.GetModelName(), m_monitor.GetSerialNumber()));
      return m_monitor.device() != nullptr ? kResultOk : kErrMonitorNotFound;
    });
    StartUpdateWorker();
    return;
  } else {
    RecordInHistory(result, {});
    ShowResultMessage(result);
  }
  AllowSleep();  // after the power cycle's verification, which writes the settings back
  CancelPath();
}

void CLumaflashUserDlg::SetProgressRange(int low, int high) {
  // An empty range (nothing left to count) shows an empty bar; Qt would draw a busy bar.
  const int top = std::max(high, low + 1);
  progressLow_.store(low);
  progressTop_.store(top);
  workerPosition_.store(low);
  m_progress->setRange(low, top);
  m_progress->setValue(low);
}

void CLumaflashUserDlg::SetProgressPosition(int position) {
  // A position outside the range shows as its nearer end.
  const int shown = std::clamp(position, progressLow_.load(), progressTop_.load());
  // The worker never waits for the window (a busy window would hold up the transfer): it
  // leaves the position where the bar's timer picks it up.
  workerPosition_.store(shown);
  if (QThread::currentThread() == m_progress->thread()) {
    ShowProgress(shown);
  }
}

void CLumaflashUserDlg::ShowProgress(int position) {
  // The step count goes back while the monitor is awaited around its loader; the bar holds
  // until the count passes it again, so the person never sees it move back. A new range
  // starts it afresh.
  if (position > m_progress->value()) {
    m_progress->setValue(position);
  }
}

}  // namespace lf
