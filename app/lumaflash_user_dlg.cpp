#include "app/lumaflash_user_dlg.h"

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QUrl>

#include "app/about_dlg.h"
#include "app/history_dlg.h"
#include "dialogs/bitmap_button_sub.h"
#include "dialogs/pre_warning_dlg.h"
#include "dialogs/program_icon.h"
#include "dialogs/window_placement.h"
#include "discovery/device_class.h"
#include "discovery/device_list.h"
#include "session/result_message.h"
#include "session/status_text.h"
#include "session/version_display.h"
#include "session/version_text.h"
#include "text/text_catalogue.h"
#include "text/text_format.h"
#include "transfer/engine_context.h"
#include "transfer/stage_codes.h"
#include "updatefile/update_store.h"

namespace lf {

namespace {

constexpr int kTextAbout = 101;
constexpr std::uint16_t kTextHistory = 1418;
constexpr int kTextVersionLabel = 150;
constexpr int kTextSelectFile = 151;
constexpr int kTextUpdate = 152;
constexpr int kTextComplete = 501;
constexpr int kTextCloseRefused = 1201;
constexpr int kTextProgressName = 1202;
constexpr int kDefaultProgressTop = 10000;

// The monitor label's font: a serif face 18 pixels high.
QFont MonitorFont() {
  QFont font;
  font.setFamilies({"Century", "DejaVu Serif", "Noto Serif CJK JP"});
  font.setStyleHint(QFont::Serif);
  font.setPixelSize(18);
  font.setWeight(QFont::Normal);
  return font;
}

}  // namespace

int RunSelectMonitorDialog(CLumaflashUserDlg& window) {
  return CSelectMonitorUserDlg(&window).DoModal();
}

CLumaflashUserDlg::CLumaflashUserDlg(Setup setup, QWidget* parent)
    : CTemplateDialog(kTemplateId, parent),
      setup_(std::move(setup)),
      bookkeeping_(m_monitor, m_backup, setup_.executablePath) {
  SetMainWindow();
  // The engine's process-wide record starts afresh with the window, as with the program.
  GetEngineContext() = EngineContext{};
  GetEngineContext().executablePath = setup_.executablePath;
}

CLumaflashUserDlg::~CLumaflashUserDlg() {
  AllowSleep();
  EndWaitCursor();
}

void CLumaflashUserDlg::OnInitDialog() {
  SetUpControls();
  ready_ = RunStartUp();
  if (ready_ && !setup_.fileAtStart.isEmpty()) {
    // Taken once the window's own event loop runs, as a drop would be.
    QTimer::singleShot(0, this, [this] { TakeFile(setup_.fileAtStart); });
  }
}

// Steps of the start-up that prepare the window itself, before anything is asked.
void CLumaflashUserDlg::SetUpControls() {
  const std::string aboutText = LoadText(kTextAbout);
  if (!aboutText.empty()) {
    auto* about = new QAction(QString::fromStdString(aboutText), this);
    connect(about, &QAction::triggered, this, [this] { CAboutDlg(this).DoModal(); });
    addAction(about);
    setContextMenuPolicy(Qt::ActionsContextMenu);
  }
  auto* history = new QAction(QString::fromStdString(LoadText(kTextHistory)), this);
  connect(history, &QAction::triggered, this, [this] { CHistoryDlg(this).exec(); });
  addAction(history);
  setContextMenuPolicy(Qt::ActionsContextMenu);
  setWindowIcon(ProgramIcon(kIconId));
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(PlaceOneThirdDown(screen->availableGeometry(), frameGeometry().size()));
  }
  Control(kIdMonitor)->setFont(MonitorFont());

  auto* update = Control<CBitmapButtonSub>(kIdUpdate);
  if (update->LoadHoverBitmap(":/bitmaps/185.png")) {
    update->LoadBitmaps(":/bitmaps/182.png", ":/bitmaps/180.png", ":/bitmaps/181.png",
                        ":/bitmaps/135.png");
  }
  const QString updateName = QString::fromStdString(LoadText(kTextUpdate));
  update->setAccessibleName(updateName);
  update->setToolTip(updateName);
  connect(update, &QAbstractButton::clicked, this, [this] { OnUpdate(); });
  auto* selectFile = Control<QPushButton>(kIdSelectFile);
  connect(selectFile, &QAbstractButton::clicked, this, [this] { OnSelectFile(); });

  SetText(kIdVersionLabel, LoadText(kTextVersionLabel));
  SetText(kIdSelectFile, LoadText(kTextSelectFile));
  EnableControl(kIdUpdate, false);
  EnableControl(kIdSelectFile, false);
  m_progress = Control<QProgressBar>(kIdProgress);
  m_progress->setAccessibleName(QString::fromStdString(LoadText(kTextProgressName)));
  SetProgressRange(0, kDefaultProgressTop);
  progressTimer_.start(kProgressPeriodMs, this);
  setAcceptDrops(true);
  SetUpStatusLine();
}

// The notice, the backup file's checks, the selection, the handshake and the capture, in
// this order; false when one of them ended the window.
bool CLumaflashUserDlg::RunStartUp() {
  if (CPreWarningDlg(this).DoModal() != kIdOk) {
    CancelPath();
    return false;
  }
  std::string finished;
  if (bookkeeping_.CheckLastUpdateOnStart(&finished)) {
    ShowComplete(FormatVersion(finished));
    CancelPath();
    return false;
  }
  ResultCode code = bookkeeping_.LoadBackupOnStart(*this);
  if (!bookkeeping_.startNotice().empty()) {
    QMessageBox box(code == kResultOk ? QMessageBox::Information : QMessageBox::Critical,
                    "Lumaflash", QString::fromStdString(bookkeeping_.startNotice()),
                    QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
  }
  if (code != kResultOk) {
    if (bookkeeping_.startNotice().empty()) {
      ShowResultMessage(code);
    }
    CancelPath();
    return false;
  }
  if (!setup_.selectMonitor || setup_.selectMonitor(*this) != kIdOk) {
    CancelPath();
    return false;
  }
  if (m_monitor.HasHandshake()) {
    code = m_monitor.RunHandshake();
  }
  if (code == kResultOk) {
    code = bookkeeping_.CaptureMonitorSettings();
  }
  if (code != kResultOk) {
    ShowResultMessage(code);
    CancelPath();
    return false;
  }
  ShowMonitorTexts();
  return true;
}

void CLumaflashUserDlg::ShowMonitorTexts() {
  SetText(kIdMonitor, m_monitor.GetModelName() + " (S/N:" + m_monitor.GetSerialNumber() + ")");
  SetText(kIdVersion, FormatVersion(m_backup.previousVersion));
  EnableControl(kIdSelectFile, true);
  if (bookkeeping_.resume() && m_backup.stage != StageNew) {
    SetText(kIdFileVersion, GetBackupVersionText(m_backup));
    EnableControl(kIdSelectFile, false);
    EnableControl(kIdUpdate, true);
    ShowStatus(StatusInterrupted());
  }
}

// "All Files" lists every file, also those without an extension ("*.*" matches only names
// with a dot). A name typed without an extension means the .pnu file only under the .pnu
// filter; under "All Files" it is the file of that very name.
void CLumaflashUserDlg::SetFileFilters(QFileDialog& dialog) {
  const QString pnuFiles = "Pnu File (*.pnu)";
  dialog.setNameFilters({pnuFiles, "All Files (*)"});
  dialog.setDefaultSuffix("pnu");
  connect(&dialog, &QFileDialog::filterSelected, &dialog,
          [&dialog, pnuFiles](const QString& filter) {
            dialog.setDefaultSuffix(filter == pnuFiles ? "pnu" : QString());
          });
}

void CLumaflashUserDlg::OnSelectFile() {
  QFileDialog dialog(this);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::ReadOnly);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  SetFileFilters(dialog);
  if (!setup_.fileDialogFolder.isEmpty()) {
    dialog.setDirectory(setup_.fileDialogFolder);
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return;
  }
  if (m_pFileThread == nullptr) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    waitCursor_ = true;
    StartFileCheck(dialog.selectedFiles().front());
  }
}

bool CLumaflashUserDlg::TakesFiles() const {
  // Only while the window waits for the user, with nothing of its own in front of it (the
  // file dialog, a message, the About box).
  const QWidget* selectFile = Control(kIdSelectFile);
  return selectFile != nullptr && selectFile->isEnabled() && m_pFileThread == nullptr &&
         QApplication::activeModalWidget() == nullptr;
}

void CLumaflashUserDlg::TakeFile(const QString& path) {
  if (TakesFiles()) {
    StartFileCheck(path);
  }
}

void CLumaflashUserDlg::dragEnterEvent(QDragEnterEvent* event) {
  // The pointer promises a drop only where one would be taken.
  const QList<QUrl> urls = event->mimeData()->urls();
  if (TakesFiles() && !urls.isEmpty() && urls.front().isLocalFile()) {
    event->acceptProposedAction();
  }
}

void CLumaflashUserDlg::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  // Only the first file of a drop counts; a drop of something that is no local file
  // (a web address) is no file at all.
  if (!urls.isEmpty() && urls.front().isLocalFile()) {
    TakeFile(urls.front().toLocalFile());
  }
  event->acceptProposedAction();
}

void CLumaflashUserDlg::OnUpdate() {
  EnableControl(kIdUpdate, false);
  if (CWarningDlg(this).DoModal() != kIdOk) {
    EnableControl(kIdUpdate, true);
    return;
  }
  if (m_pUpdateThread != nullptr) {
    return;
  }
  m_nRetryCount = 0;
  history_.Begin("lumaflash", setup_.emulated, filePath_);
  StartUpdateWorker();
  EnableControl(kIdUpdate, false);
  EnableControl(kIdSelectFile, false);
}

void CLumaflashUserDlg::CancelPath() {
  if (WorkerRunning()) {
    if (m_pUpdateThread != nullptr) {
      ExplainCloseRefused();
    }
    return;
  }
  // Undoes the capture only while the backup record still says that nothing of the update
  // was done (also after attempts that all failed before their first phase ended).
  bookkeeping_.RestoreOnCancel();
  ReleaseUpdateFiles();
  RemoveDevices(kClassAll);
  ready_ = false;
  EndDialog(0);
}

// An attempt to close the window while the monitor is written: one message says why nothing
// happens. It does not wait for an answer, so the update's end is seen while it shows; a
// further attempt while it shows brings it to the front again.
void CLumaflashUserDlg::ExplainCloseRefused() {
  if (closeRefused_ != nullptr) {
    closeRefused_->raise();
    closeRefused_->activateWindow();
    return;
  }
  auto* box =
      new QMessageBox(QMessageBox::Warning, "Lumaflash",
                      QString::fromStdString(LoadText(kTextCloseRefused)), QMessageBox::Ok, this);
  box->setTextFormat(Qt::PlainText);
  box->setAttribute(Qt::WA_DeleteOnClose);
  closeRefused_ = box;
  box->open();
}

int CLumaflashUserDlg::ShowResultMessage(ResultCode code) {
  const ResultMessage message = MessageForResult(code);
  QMessageBox box(
      message.icon == MessageIcon::kInformation ? QMessageBox::Information : QMessageBox::Critical,
      "Lumaflash", QString::fromStdString(ResultMessageText(code, m_backup)), QMessageBox::Ok,
      this);
  box.setTextFormat(Qt::PlainText);
  box.setDetailedText(DetailText(code));
  return box.exec();
}

void CLumaflashUserDlg::ShowComplete(const std::string& displayVersion) {
  const std::string text = FormatText(LoadText(kTextComplete), {std::string_view(displayVersion)});
  QMessageBox box(QMessageBox::Information, "Lumaflash", QString::fromStdString(text),
                  QMessageBox::Ok, this);
  box.setTextFormat(Qt::PlainText);
  box.exec();
  ShowUndeletedRecord();
}

// A finished update whose backup file stayed: the next start would find it again.
void CLumaflashUserDlg::ShowUndeletedRecord() {
  const std::string text = bookkeeping_.DeletionFailureText();
  if (text.empty()) {
    return;
  }
  QMessageBox box(QMessageBox::Warning, "Lumaflash", QString::fromStdString(text), QMessageBox::Ok,
                  this);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

void CLumaflashUserDlg::RecordInHistory(ResultCode result, const std::string& versionAfter) {
  HistoryOutcome outcome;
  outcome.model = m_monitor.GetModelName();
  outcome.serial = m_monitor.GetSerialNumber();
  outcome.versionBefore = FormatVersion(m_backup.previousVersion);
  outcome.versionAfter = versionAfter;
  outcome.result = result;
  outcome.message = result == kResultOk
                        ? FormatText(LoadText(kTextComplete), {std::string_view(versionAfter)})
                        : ResultMessageText(result, m_backup);
  outcome.stage = m_backup.stage;
  std::string error;
  // A history that cannot be written changes nothing else; the update's own message follows.
  history_.End(outcome, &error);
}

unsigned CLumaflashUserDlg::EstimateUpdateMinutes() {
  return bookkeeping_.EstimateUpdateMinutes(m_pUpdateFile);
}

void CLumaflashUserDlg::EndWaitCursor() {
  if (waitCursor_) {
    waitCursor_ = false;
    QApplication::restoreOverrideCursor();
  }
}

void CLumaflashUserDlg::EnableControl(int id, bool enable) {
  Control(id)->setEnabled(enable);
}

void CLumaflashUserDlg::SetText(int id, const std::string& text) {
  SetControlText(id, text);
}

}  // namespace lf
