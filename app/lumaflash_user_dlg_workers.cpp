// The main window's two workers: starting them, the poll that sees them end, the silent
// restarts of a failed update, and what the window shows at the end of an update.
#include <QMetaObject>
#include <QProgressBar>
#include <QThread>
#include <QTimerEvent>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/lumaflash_user_dlg.h"
#include "app/version_display.h"
#include "app/version_text.h"
#include "dialogs/reboot_dlg.h"
#include "discovery/monitor_refind.h"
#include "transfer/engine_context.h"
#include "transfer/step_count.h"

namespace lf {

void CLumaflashUserDlg::StartFileCheck(const QString& path) {
  EnableControl(kIdSelectFile, false);
  EnableControl(kIdUpdate, false);
  m_pFileThread = std::make_unique<CFileThread>();
  m_pFileThread->SetOwner(this);
  m_pFileThread->SetPath(std::filesystem::path(path.toStdString()));
  m_pFileThread->Resume();
  StartPollTimer();
}

void CLumaflashUserDlg::StartUpdateWorker() {
  m_pUpdateThread = std::make_unique<CUpdateThread>();
  m_pUpdateThread->Start(this);
  StartPollTimer();
}

void CLumaflashUserDlg::StartPollTimer() {
  pollTimer_.start(setup_.pollPeriodMs, this);
}

void CLumaflashUserDlg::timerEvent(QTimerEvent* event) {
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
    ShowResultMessage(m_nFileResult);
    EnableControl(kIdSelectFile, true);
    SetText(kIdFileVersion, {});
    return false;
  }
  SetText(kIdFileVersion, GetFileVersionText(m_pUpdateFile, m_monitor));
  EnableControl(kIdUpdate, true);
  EnableControl(kIdSelectFile, true);
  SetProgressRange(0, static_cast<int>(ExpectedStepsFromFile(m_pUpdateFile) & 0xFFFFu));
  return true;
}

void CLumaflashUserDlg::PollUpdate() {
  if (m_pUpdateThread == nullptr || m_pUpdateThread->IsRunning()) {
    return;
  }
  m_pUpdateThread.reset();
  pollTimer_.stop();
  if (GetCurrentUpdateDevice() != nullptr) {
    m_monitor.SetDevice(GetCurrentUpdateDevice());
  }
  ReadBackupRecord(&m_backup);
  FinishUpdate(m_nUpdateResult);
}

void CLumaflashUserDlg::FinishUpdate(ResultCode result) {
  if (result == kResultOk) {
    std::error_code ignored;
    std::filesystem::remove(m_backup.path, ignored);
    ShowComplete(GetBackupVersionText(m_backup));
  } else if (result == kErrNeedsPowerCycle) {
    CRebootDlg reboot(this);
    if (setup_.powerCycleWatch != nullptr) {
      reboot.SetPowerCycleWatch(setup_.powerCycleWatch);
    }
    std::string version;
    if (reboot.DoModal() == kIdOk && bookkeeping_.VerifyUpdatedMonitor(&version)) {
      ShowComplete(FormatVersion(version));
    } else {
      ShowResultMessage(kErrNeedsPowerCycle);
    }
  } else if (m_nRetryCount < kUpdateRestarts) {
    ++m_nRetryCount;
    // The object the failed attempt ended with may have been deleted by the device list
    // (the monitor left the bus, or changed its mode): the restart finds the monitor again.
    m_monitor.SetDevice(RefindMonitor(m_monitor.GetModelName(), m_monitor.GetSerialNumber()));
    StartUpdateWorker();
    return;
  } else {
    ShowResultMessage(result);
  }
  CancelPath();
}

void CLumaflashUserDlg::SetProgressRange(int low, int high) {
  // An empty range (nothing left to count) shows an empty bar; Qt would draw a busy bar.
  m_progress->setRange(low, std::max(high, low + 1));
  m_progress->setValue(low);
}

void CLumaflashUserDlg::SetProgressPosition(int position) {
  QProgressBar* bar = m_progress;
  // A position outside the range shows as its nearer end.
  auto show = [bar, position] {
    bar->setValue(std::clamp(position, bar->minimum(), bar->maximum()));
  };
  if (QThread::currentThread() == bar->thread()) {
    show();
  } else {
    QMetaObject::invokeMethod(bar, show, Qt::BlockingQueuedConnection);
  }
}

}  // namespace lf
