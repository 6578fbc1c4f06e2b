/*
 * Drives the main window with a scripted user that polls on a 2 ms timer. Each tick first deals
 * with a message box or monitor selection in front; only when neither is in front does it test the
 * first queued step's ready() and post that step's act() once to the event loop. WindowRig
 * prepares the bench and package, gives the window a 5 ms poll period, and runs it modally under a
 * 60 s deadline that aborts the process. TestWindow stores each update result under a mutex, then
 * calls the test hook, then hands the result to the base window.
 */
#include "tests/app_window/window_rig.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>

#include "dialogs/pre_warning_dlg.h"
#include "dialogs/select_monitor_dlg.h"
#include "dialogs/warning_dlg.h"
#include "discovery/device_class.h"
#include "discovery/device_list.h"
#include "discovery/monitor_refind.h"
#include "tests/dialogs/qt_test_env.h"
#include "updatefile/update_store.h"

namespace lf::test {

namespace {

constexpr int kTickMs = 2;
constexpr int kPollMs = 5;
// A window that has not ended after this long waits for something nobody does.
constexpr int kWindowDeadlineMs = 60000;

// Both return null when no modal window is open or the one in front has another type.
// DialogInFront uses dynamic_cast for the program's dialog classes.
template <class T>
T* InFront() {
  return qobject_cast<T*>(QApplication::activeModalWidget());
}

template <class T>
T* DialogInFront() {
  return dynamic_cast<T*>(QApplication::activeModalWidget());
}

}  // namespace

ScriptedUser::ScriptedUser() {
  // The timer only fires once an event loop runs, in practice inside DoModal or a nested modal
  // loop.
  connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
  timer_.start(kTickMs);
}

void ScriptedUser::Then(std::string what, std::function<bool()> ready, std::function<void()> act) {
  steps_.push_back({std::move(what), std::move(ready), std::move(act)});
}

void ScriptedUser::Tick() {
  // A message box or selection in front blocks every step, even one already answered and not yet
  // closed, so no step acts against it.
  if (AnswerMessageBox() || AnswerSelection() || steps_.empty() || !steps_.front().ready()) {
    return;
  }
  // The step is popped before its act is posted, so a later tick cannot run it twice. Posting
  // keeps any modal loop that act opens out of Tick.
  Step step = std::move(steps_.front());
  steps_.pop_front();
  QTimer::singleShot(0, this, std::move(step.act));
}

bool ScriptedUser::AnswerMessageBox() {
  auto* box = InFront<QMessageBox>();
  // A box already answered returns true without a second click. Comparing against the QPointers
  // works because a deleted window's entry has turned null.
  if (box == nullptr || std::count(answered_.begin(), answered_.end(), box) != 0) {
    return box != nullptr;
  }
  answered_.push_back(box);
  messages_.push_back({box->icon(), box->windowTitle().toStdString(), box->text().toStdString(),
                       box->detailedText().toStdString()});
  // The click is posted with the box as context, so it is dropped if the box is deleted first.
  QTimer::singleShot(0, box, [box] { Click(box->button(QMessageBox::Ok)); });
  return true;
}

bool ScriptedUser::AnswerSelection() {
  auto* selection = DialogInFront<CSelectMonitorUserDlg>();
  // A selection in front that is not yet visible still blocks the steps, but it is only answered
  // once shown.
  if (selection == nullptr || !selection->isVisible() ||
      std::count(answered_.begin(), answered_.end(), selection) != 0) {
    return selection != nullptr;
  }
  answered_.push_back(selection);
  QTimer::singleShot(0, selection, [selection] {
    Click(selection->Control<QPushButton>(CSelectMonitorUserDlg::kIdOkButton));
  });
  return true;
}

void ScriptedUser::AcceptNotice() {
  Then(
      "the notice", [] { return DialogInFront<CPreWarningDlg>() != nullptr; },
      [] { Click(DialogInFront<CPreWarningDlg>()->Control<QPushButton>(1017)); });
}

void ScriptedUser::DeclineNotice() {
  Then(
      "the notice", [] { return DialogInFront<CPreWarningDlg>() != nullptr; },
      [] { Click(DialogInFront<CPreWarningDlg>()->Control<QPushButton>(1018)); });
}

void ScriptedUser::ConfirmWarning() {
  Then(
      "the warning", [] { return DialogInFront<CWarningDlg>() != nullptr; },
      [] {
        CWarningDlg* warning = DialogInFront<CWarningDlg>();
        Click(warning->Control<QCheckBox>(CWarningDlg::kIdPowerCheck));
        Click(warning->Control<QCheckBox>(CWarningDlg::kIdCableCheck));
        Click(warning->Control<QPushButton>(CWarningDlg::kIdExecuteButton));
      });
}

void ScriptedUser::DeclineWarning() {
  Then(
      "the warning", [] { return DialogInFront<CWarningDlg>() != nullptr; },
      [] {
        Click(DialogInFront<CWarningDlg>()->Control<QPushButton>(CWarningDlg::kIdCancelButton));
      });
}

void ScriptedUser::ChooseFile(const std::filesystem::path& file) {
  Then(
      "the file dialog", [] { return InFront<QFileDialog>() != nullptr; },
      [file] {
        // As a person does it: the path typed into the file name field, then Open.
        QFileDialog* dialog = InFront<QFileDialog>();
        // Both widgets are found by object name. A failing ASSERT returns from this action only,
        // without clicking Open.
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
        ASSERT_NE(name, nullptr);
        ASSERT_NE(buttons, nullptr);
        name->setText(QString::fromStdString(file.string()));
        Click(buttons->button(QDialogButtonBox::Open));
      });
}

void TestWindow::SetUpdateResult(ResultCode result) {
  int attempt = 0;
  {
    std::lock_guard lock(mutex_);
    results_.push_back(result);
    // The attempt number counts from 1: the first result gives 1.
    attempt = static_cast<int>(results_.size());
  }
  // The hook runs outside the lock, so a hook that blocks does not stall UpdateResults. The base
  // window sees the result only after the hook returns.
  if (onAttemptEnded) {
    onAttemptEnded(attempt, result);
  }
  CLumaflashUserDlg::SetUpdateResult(result);
}

std::vector<ResultCode> TestWindow::UpdateResults() {
  std::lock_guard lock(mutex_);
  return results_;
}

WindowRig::WindowRig(const sim::MonitorConfig& config) : bench_(config) {
  // The package is written before the bus is cleared.
  package_ = bench_.WritePackage(ThreeImagePackage());
  // Every run starts from the bus as it is, like a new start of the program, and the
  // journal shows only what the window did.
  RemoveDevices(kClassAll);
  monitor().ClearJournal();
}

void WindowRig::Interrupt(StageCode stage, std::int32_t monitorKind) {
  // The monitor gets a fresh identity and the normal device. Capture and CheckFile must succeed
  // before ReachState can advance the stored stage.
  bench_.monitor() = MonitorIdentity{};
  bench_.monitor().SetDevice(bench_.rig().NormalDevice());
  ASSERT_EQ(bench_.Capture(), kResultOk);
  ASSERT_EQ(bench_.CheckFile(package_), kResultOk);
  ReachState(bench_, stage, monitorKind);
  // The update files are released, so the window can open them again as a new start of the program
  // would.
  ReleaseUpdateFiles();
  RemoveDevices(kClassAll);
  monitor().ClearJournal();
}

CLumaflashUserDlg::Setup WindowRig::Setup() {
  CLumaflashUserDlg::Setup setup;
  setup.executablePath = bench_.PathSource();
  setup.fileDialogFolder = QString::fromStdString(Folder().string());
  setup.pollPeriodMs = kPollMs;
  return setup;
}

bool WindowRig::Run(TestWindow& window, ScriptedUser& user) {
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, [&user] {
    ADD_FAILURE() << "the window did not end; the user waited for " << user.Waiting();
    // The abort is needed because the modal loop would otherwise never return, and the test would
    // hang instead of failing.
    std::abort();
  });
  deadline.start(kWindowDeadlineMs);
  window.DoModal();
  // This is true only when every queued step has run.
  return user.Done();
}

bool WindowRig::Waiting(TestWindow& window) {
  // The main window is no modal one: it waits when none of the program's dialogs is open.
  return QApplication::activeModalWidget() == nullptr && window.isVisible() && window.IsReady();
}

}  // namespace lf::test
