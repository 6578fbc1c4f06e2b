// CLumaflashUserDlg: the program's main window. It shows the notice, recognises or resumes
// an update left from an earlier run, lets the user choose the monitor, records its state,
// takes the update file (file dialog or drop), checks it on a worker, confirms the update
// with the warning, runs the transfer on a worker with up to three silent restarts, guides
// the power cycle and shows the result. The one-second poll timer watches the workers; the
// GUI thread never waits for one.
#pragma once

#include <QBasicTimer>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "app/launcher_progress.h"
#include "dialogs/power_cycle_watch.h"
#include "dialogs/select_monitor_dlg.h"
#include "dialogs/template_dialog.h"
#include "dialogs/warning_dlg.h"
#include "discovery/monitor_identity.h"
#include "platform/executable_path.h"
#include "platform/sleep_inhibitor.h"
#include "session/history_run.h"
#include "session/update_bookkeeping.h"
#include "transfer/update_thread.h"
#include "updatefile/backup_record.h"
#include "updatefile/file_check_thread.h"

class QFileDialog;
class QProgressBar;

namespace lf {

class CLumaflashUserDlg;

// Runs the monitor selection modally over the window; it sets the device of the window's
// selected monitor and returns CTemplateDialog::kIdOk when a monitor was chosen.
using MonitorSelectionStep = std::function<int(CLumaflashUserDlg& window)>;

// The selection dialog (CSelectMonitorUserDlg) over the window.
int RunSelectMonitorDialog(CLumaflashUserDlg& window);

class CLumaflashUserDlg : public CTemplateDialog,
                          public FileCheckOwner,
                          public UpdateOwner,
                          public BookkeepingWindow,
                          public UpdateEstimateSource,
                          public SelectedMonitorSource,
                          public MonitorSelectionOwner {
 public:
  static constexpr int kTemplateId = 102;
  static constexpr int kIdUpdate = 1001;
  static constexpr int kIdProgress = 1002;
  static constexpr int kIdSelectFile = 1005;
  static constexpr int kIdMonitor = 1010;
  static constexpr int kIdVersion = 1035;
  static constexpr int kIdFileVersion = 1036;
  static constexpr int kIdVersionLabel = 1037;
  static constexpr int kIdStatus = 1040;
  static constexpr int kIconId = 148;

  static constexpr int kPollPeriodMs = 1000;
  // How often the bar takes the position the update worker reached.
  static constexpr int kProgressPeriodMs = 40;
  // A failed update attempt is started again silently this many times.

  // What the program hands the window.
  struct Setup {
    MonitorSelectionStep selectMonitor = RunSelectMonitorDialog;
    // Locates the backup file beside the program.
    ExecutablePathSource executablePath = ExecutablePath;
    // The folder the file dialog opens in; empty leaves it to the dialog.
    QString fileDialogFolder;
    int pollPeriodMs = kPollPeriodMs;
    // Where the power-cycle dialog sees the monitor come back; null: monitor discovery.
    PowerCycleWatch* powerCycleWatch = nullptr;
    // A file handed to the file check as soon as the window is ready, as if dropped.
    QString fileAtStart;
    // Keeps the computer from sleeping while the monitor is written; null: nothing held.
    SleepInhibitor* sleepInhibitor = nullptr;
    // The built-in emulated monitor, as the update history says.
    bool emulated = false;
  };

  explicit CLumaflashUserDlg(Setup setup, QWidget* parent = nullptr);
  ~CLumaflashUserDlg() override;

  // Shows the message for a result code in a box owned by the window; returns its result.
  int ShowResultMessage(ResultCode code) override;

  // Hands a file to the file check as if it had been dropped on the window (a file named
  // when the program is started, or when a later copy is started). Nothing happens while
  // Select File is disabled or another window of the program is in front of this one.
  void TakeFile(const QString& path);
  // Whether a dropped or handed-over file would be checked now.
  bool TakesFiles() const;
  // True once the start-up sequence has finished and the window waits for the user.
  bool IsReady() const { return ready_; }

  // The monitor being updated; the selection sets its device.
  MonitorIdentity& SelectedMonitor() override { return m_monitor; }
  const BackupRecord& Backup() const { return m_backup; }
  bool IsResuming() const { return bookkeeping_.resume(); }

  // Escape and the close box: the cancel path, refused while a worker runs.
  void reject() override { CancelPath(); }
  // Enter (the OK command) never ends the window.
  void accept() override {}

  // FileCheckOwner (called on the file-check worker's thread)
  std::string MonitorModelName() override { return m_monitor.GetModelName(); }
  std::string MonitorVersionText() override { return m_monitor.GetVersionDigits(0); }
  void SetFileResult(ResultCode result) override { m_nFileResult = result; }
  void SetUpdateFile(FileHandle package) override { m_pUpdateFile = package; }
  void SetFileFindings(FileFindings findings) override { fileFindings_ = std::move(findings); }

  // UpdateOwner (called on the update worker's thread)
  CHidDevice* UpdateDevice() override { return m_monitor.device(); }
  FileHandle UpdateFile() override { return m_pUpdateFile; }
  FileHandle UpdateBackupRecord() override { return m_backup.record; }
  void SetUpdateResult(ResultCode result) override { m_nUpdateResult = result; }
  // Hands the position to the progress bar without waiting for the window: from another
  // thread the bar takes it on its next tick.
  void SetProgressPosition(int position) override;

  // BookkeepingWindow
  void SetProgressRange(int low, int high) override;

  // UpdateEstimateSource
  unsigned EstimateUpdateMinutes() override;

  // SelectedMonitorSource
  std::string SelectedModelName() override { return m_monitor.GetModelName(); }
  std::string SelectedSerialNumber() override { return m_monitor.GetSerialNumber(); }

 protected:
  void OnInitDialog() override;
  void timerEvent(QTimerEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void SetUpControls();
  bool RunStartUp();
  void ShowMonitorTexts();
  void OnSelectFile();
  void SetFileFilters(QFileDialog& dialog);
  void OnUpdate();
  void StartFileCheck(const QString& path);
  void StartUpdateWorker();
  // Adds the update that ends now to the update history.
  void RecordInHistory(ResultCode result, const std::string& versionAfter);
  void StartPollTimer();
  bool PollFileCheck();
  void PollUpdate();
  void FinishUpdate(ResultCode result);
  void ShowComplete(const std::string& displayVersion);
  void ShowUndeletedRecord();
  void CancelPath();
  void ExplainCloseRefused();
  void EndWaitCursor();
  bool WorkerRunning() const { return m_pFileThread != nullptr || m_pUpdateThread != nullptr; }
  void ShowProgress(int position);
  void EnableControl(int id, bool enable);
  void SetText(int id, const std::string& text);
  // The details under a message ("Show Details"): code, file, what exactly was wrong.
  QString DetailText(ResultCode code);
  // The status line (lumaflash_user_dlg_status.cpp).
  void SetUpStatusLine();
  void ShowStatus(const std::string& text, const std::string& toolTip = {});
  void ShowFileStatus();
  void BeginUpdateStatus();
  void ShowUpdateStatus();
  void EndUpdateStatus();
  // The sleep inhibitor, from just before the first attempt until the update has ended.
  void KeepAwake();
  void AllowSleep();

  Setup setup_;
  BackupRecord m_backup;
  FileHandle m_pUpdateFile{};
  std::unique_ptr<CFileThread> m_pFileThread;
  ResultCode m_nFileResult = MakeFailure(0);
  // The file last handed to the check, and what the check found wrong with it.
  std::string filePath_;
  FileFindings fileFindings_;
  MonitorIdentity m_monitor;
  std::unique_ptr<CUpdateThread> m_pUpdateThread;
  ResultCode m_nUpdateResult = MakeFailure(0);
  unsigned m_nRetryCount = 0;
  UpdateBookkeeping bookkeeping_;
  HistoryRun history_;
  QProgressBar* m_progress = nullptr;
  // The progress bar's range, for the update worker to keep a position inside it.
  std::atomic<int> progressLow_{0};
  std::atomic<int> progressTop_{1};
  // The last position the update worker reached, inside the range.
  std::atomic<int> workerPosition_{0};
  QBasicTimer pollTimer_;
  // The message shown while a closing attempt is refused during an update.
  QPointer<QMessageBox> closeRefused_;
  QBasicTimer progressTimer_;
  // The status line's view of a running update, and the progress outside the window.
  QString idleTitle_;
  std::chrono::steady_clock::time_point updateStart_{};
  std::chrono::seconds estimateSeconds_{0};
  LauncherProgress launcher_{"org.lumaflash.Lumaflash.desktop"};
  // Whether the sleep inhibitor is held now: released once, however the update ended.
  bool keepingAwake_ = false;
  bool waitCursor_ = false;
  bool ready_ = false;
};

}  // namespace lf
