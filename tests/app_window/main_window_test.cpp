// The main window driven through its controls, against one emulated monitor in virtual
// time: a whole update, a rejected file, the silent restarts, the power cycle, a finished
// update recognised at start, the refusals while a worker runs, drops and files handed
// over.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "app/about_dlg.h"
#include "dialogs/bitmap_button_sub.h"
#include "dialogs/reboot_dlg.h"
#include "session/result_message.h"
#include "session/version_text.h"
#include "tests/app_window/window_rig.h"
#include "tests/dialogs/qt_test_env.h"
#include "tests/updatefile/failing_file_calls.h"
#include "text/text_catalogue.h"
#include "text/text_format.h"
#include "transfer/stage_codes.h"
#include "transfer/step_count.h"
#include "updatefile/file_calls.h"
#include "updatefile/update_file_store.h"
#include "updatefile/update_store.h"

namespace lf {
namespace {

using test::ScriptedUser;
using test::TestWindow;
using test::WindowRig;

constexpr int kSelectFile = CLumaflashUserDlg::kIdSelectFile;
constexpr int kUpdate = CLumaflashUserDlg::kIdUpdate;
constexpr int kStatus = CLumaflashUserDlg::kIdStatus;

std::string TextOf(TestWindow& window, int id) {
  return window.Control<QLabel>(id)->text().toStdString();
}

bool Enabled(TestWindow& window, int id) {
  return window.Control(id)->isEnabled();
}

QProgressBar* Progress(TestWindow& window) {
  return window.Control<QProgressBar>(CLumaflashUserDlg::kIdProgress);
}

std::string CompleteText(const std::string& version15) {
  return FormatText(LoadText(501), {std::string_view(FormatVersion(version15))});
}

// Drags the files onto the window and drops them, as from a file manager.
// Drags the files onto the window and drops them there; whether the window showed the
// drag as one it takes.
bool Drop(TestWindow& window, const QList<QUrl>& urls) {
  QMimeData data;
  data.setUrls(urls);
  const QPoint at(20, 20);
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  enter.setAccepted(false);
  QCoreApplication::sendEvent(&window, &enter);
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&window, &drop);
  return enter.isAccepted();
}

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { SetTextLanguage(TextLanguage::kEnglish); }
  void TearDown() override { ClearTextLanguage(); }

  // The user: notice accepted, Select File, the package chosen.
  void StartWithPackage(ScriptedUser& user, TestWindow& window, WindowRig& rig) {
    user.AcceptNotice();
    user.Then(
        "the window", [&] { return WindowRig::Waiting(window); },
        [&] { test::Click(window.Control<QPushButton>(kSelectFile)); });
    user.ChooseFile(rig.package());
  }

  // Then: waits for the file to be accepted, presses Update and confirms the warning.
  void UpdateOnceAccepted(ScriptedUser& user, TestWindow& window) {
    user.Then(
        "the file accepted", [&] { return WindowRig::Waiting(window) && Enabled(window, kUpdate); },
        [&] { test::Click(window.Control<QAbstractButton>(kUpdate)); });
    user.ConfirmWarning();
  }
};

TEST_F(MainWindowTest, WholeFreshUpdateGoesThroughTheStatesOfTheWindow) {
  WindowRig rig;
  TestWindow window(rig.Setup());
  ScriptedUser user;
  const std::string previous = test::VersionText(rig.monitor().RunningVersion());
  std::atomic<int> highest{0};
  std::atomic<bool> movedOffGuiThread{false};
  bool statusWithPercent = false;  // the status line and the title showed a percent
  bool movedBack = false;
  user.AcceptNotice();
  user.Then(
      "the window with the monitor chosen", [&] { return WindowRig::Waiting(window); },
      [&] {
        // An ordinary top-level window of its own, with the program's icon: no owner and no
        // modality, so a desktop gives it a taskbar entry.
        ASSERT_NE(window.windowHandle(), nullptr);
        EXPECT_EQ(window.windowHandle()->type(), Qt::Window);
        EXPECT_EQ(window.windowHandle()->transientParent(), nullptr);
        EXPECT_EQ(window.windowHandle()->modality(), Qt::NonModal);
        EXPECT_FALSE(window.windowIcon().isNull());
        // Monitor chosen, no file.
        EXPECT_EQ(TextOf(window, 1010), "KT304A (S/N:20260001)");
        // The monitor's name keeps its own face (serif, 18 pixels) once its text is set.
        const QFont monitorFont = window.Control(1010)->font();
        EXPECT_EQ(monitorFont.pixelSize(), 18);
        EXPECT_TRUE(monitorFont.families().contains("DejaVu Serif"))
            << monitorFont.families().join(", ").toStdString();
        EXPECT_EQ(TextOf(window, 1035), FormatVersion(previous));
        EXPECT_EQ(TextOf(window, 1036), "");
        EXPECT_EQ(TextOf(window, 1037), LoadText(150));
        EXPECT_EQ(TextOf(window, kStatus), LoadText(1270));
        EXPECT_EQ(window.Control<QPushButton>(kSelectFile)->text().toStdString(), LoadText(151));
        EXPECT_FALSE(Enabled(window, kUpdate));
        EXPECT_TRUE(Enabled(window, kSelectFile));
        EXPECT_EQ(Progress(window)->maximum(), 10000);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(Progress(window))
                      ->text(QAccessible::Name)
                      .toStdString(),
                  LoadText(1202));
        // The capture has switched setting 54 off and saved the backup file.
        EXPECT_EQ(rig.monitor().Setting54(), 0u);
        EXPECT_TRUE(rig.BackupLeft());
        QObject::connect(Progress(window), &QProgressBar::valueChanged, [&](int value) {
          const std::string status = TextOf(window, kStatus);
          if (status.find('%') != std::string::npos &&
              window.windowTitle().toStdString().find("% - Lumaflash") != std::string::npos) {
            statusWithPercent = true;
          }
          movedBack = movedBack || value < highest;
          highest = std::max(highest.load(), value);
          if (QThread::currentThread() != qApp->thread())
            movedOffGuiThread = true;
        });
        test::Click(window.Control<QPushButton>(kSelectFile));
      });
  user.ChooseFile(rig.package());
  user.Then(
      "the file accepted", [&] { return WindowRig::Waiting(window) && Enabled(window, kUpdate); },
      [&] {
        EXPECT_EQ(TextOf(window, 1036), FormatVersion(rig.bench().ExpectedVersion()));
        // The status line names the file; its tooltip holds the whole path.
        EXPECT_EQ(TextOf(window, kStatus), rig.package().filename().string());
        EXPECT_EQ(window.Control(kStatus)->toolTip().toStdString(), rig.package().string());
        EXPECT_TRUE(Enabled(window, kSelectFile));
        EXPECT_GT(Progress(window)->maximum(), 0);
        EXPECT_NE(Progress(window)->maximum(), 10000);
        // Update has the focus, and Enter presses it.
        ASSERT_EQ(window.focusWidget(), window.Control(kUpdate));
        QTest::keyClick(window.focusWidget(), Qt::Key_Return);
      });
  user.ConfirmWarning();
  EXPECT_TRUE(rig.Run(window, user)) << user.Waiting();

  ASSERT_EQ(user.messages().size(), 1u);
  EXPECT_EQ(user.messages()[0].icon, QMessageBox::Information);
  EXPECT_EQ(user.messages()[0].caption, "Lumaflash");
  EXPECT_EQ(user.messages()[0].text, CompleteText(rig.bench().ExpectedVersion()));
  EXPECT_EQ(window.UpdateResults(), std::vector<ResultCode>{kResultOk});
  EXPECT_TRUE(rig.bench().FlashHoldsPackage());
  EXPECT_EQ(rig.monitor().Setting54(), sim::MonitorConfig{}.setting54);
  EXPECT_FALSE(rig.BackupLeft());
  EXPECT_EQ(highest.load(), Progress(window)->maximum());
  EXPECT_FALSE(movedOffGuiThread.load());
  EXPECT_TRUE(statusWithPercent);
  EXPECT_EQ(window.windowTitle().toStdString(), "Lumaflash") << "the percent leaves the title";
  // The step count goes back around the loader; the bar does not.
  EXPECT_FALSE(movedBack);
}

TEST_F(MainWindowTest, RejectedFileIsShownAndAnotherOneCanBeChosen) {
  WindowRig rig;
  const std::filesystem::path other = rig.Folder() / "other-model.pnu";
  test::WrittenPackage written;
  ASSERT_EQ(
      test::WritePackageFile(other, "KT305A", test::VersionText(rig.monitor().RunningVersion()),
                             test::ThreeImagePackage(), &written),
      kResultOk);
  TestWindow window(rig.Setup());
  ScriptedUser user;
  user.AcceptNotice();
  user.Then(
      "the window", [&] { return WindowRig::Waiting(window); },
      [&] { test::Click(window.Control<QPushButton>(kSelectFile)); });
  user.ChooseFile(other);
  user.Then(
      "the file rejected",
      [&] { return WindowRig::Waiting(window) && user.messages().size() == 1; },
      [&] {
        EXPECT_FALSE(Enabled(window, kUpdate));
        EXPECT_TRUE(Enabled(window, kSelectFile));
        EXPECT_EQ(TextOf(window, 1036), "");
        test::Click(window.Control<QPushButton>(kSelectFile));
      });
  user.ChooseFile(rig.package());
  UpdateOnceAccepted(user, window);
  EXPECT_TRUE(rig.Run(window, user)) << user.Waiting();

  ASSERT_EQ(user.messages().size(), 2u);
  EXPECT_EQ(user.messages()[0].icon, QMessageBox::Critical);
  EXPECT_EQ(user.messages()[0].text, LoadText(552));
  // The details name the code, the file and both models.
  const std::string& details = user.messages()[0].details;
  EXPECT_NE(details.find("Result code: 0x80000005"), std::string::npos) << details;
  EXPECT_NE(details.find("File: " + other.string()), std::string::npos) << details;
  EXPECT_NE(details.find("model KT305A; this monitor is KT304A"), std::string::npos) << details;
  EXPECT_EQ(user.messages()[1].text, CompleteText(rig.bench().ExpectedVersion()));
  EXPECT_TRUE(rig.bench().FlashHoldsPackage());
}

// Every attempt pulls the cable once it is under way and plugs it back in when the
// attempt has ended; the restart must find the monitor again under its new object.
TEST_F(MainWindowTest, FailedAttemptsAreRestartedSilentlyThreeTimes) {
  const struct {
    int failingAttempts;
    bool updated;
  } cases[] = {{3, true}, {4, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failingAttempts);
    WindowRig rig;
    const std::vector<std::uint8_t> flashBefore = rig.monitor().BlockFlash();
    CLumaflashUserDlg::Setup setup = rig.Setup();
    struct : SleepInhibitor {
      bool Take(const std::string&) override {
        ++taken;
        flashAtTake = flash();
        return true;
      }
      void Release() override {
        ++released;
        attemptsAtRelease = attempts();
      }
      std::function<std::vector<std::uint8_t>()> flash;
      std::function<std::size_t()> attempts;
      int taken = 0;
      int released = 0;
      std::vector<std::uint8_t> flashAtTake;
      std::size_t attemptsAtRelease = 0;
    } inhibitor;
    setup.sleepInhibitor = &inhibitor;
    TestWindow window(setup);
    inhibitor.flash = [&rig] { return rig.monitor().BlockFlash(); };
    inhibitor.attempts = [&window] { return window.UpdateResults().size(); };
    ScriptedUser user;
    auto pullCableSoon = [&rig] {
      const std::vector<sim::JournalEntry> journal = rig.monitor().Journal();
      rig.monitor().SetFaults({.disconnectAtExchange = journal.back().exchange + 30});
    };
    window.onAttemptEnded = [&](int attempt, ResultCode) {
      rig.monitor().Plug();
      if (attempt < c.failingAttempts)
        pullCableSoon();
    };
    StartWithPackage(user, window, rig);
    user.Then(
        "the file accepted", [&] { return WindowRig::Waiting(window) && Enabled(window, kUpdate); },
        [&] {
          pullCableSoon();
          test::Click(window.Control<QAbstractButton>(kUpdate));
        });
    user.ConfirmWarning();
    EXPECT_TRUE(rig.Run(window, user)) << user.Waiting();

    const std::vector<ResultCode> results = window.UpdateResults();
    ASSERT_EQ(results.size(), 4u);
    // Sleep is held back once, from before the first write until the last attempt ended.
    EXPECT_EQ(inhibitor.taken, 1);
    EXPECT_EQ(inhibitor.released, 1);
    EXPECT_EQ(inhibitor.flashAtTake, flashBefore);
    EXPECT_EQ(inhibitor.attemptsAtRelease, 4u);
    for (std::size_t i = 0; i < static_cast<std::size_t>(c.failingAttempts); ++i) {
      EXPECT_NE(results[i], kResultOk) << i;
    }
    ASSERT_EQ(user.messages().size(), 1u);
    if (c.updated) {
      EXPECT_EQ(results.back(), kResultOk);
      EXPECT_EQ(user.messages()[0].text, CompleteText(rig.bench().ExpectedVersion()));
      EXPECT_TRUE(rig.bench().FlashHoldsPackage());
    } else {
      EXPECT_EQ(user.messages()[0].icon, QMessageBox::Critical);
      EXPECT_EQ(user.messages()[0].text, ResultMessageText(results.back(), BackupRecord{}));
      // The update got past its first phase: the record stays for the next start.
      EXPECT_TRUE(rig.BackupLeft());
    }
  }
}

// A monitor that does not come back after its loader: the power-cycle dialog waits for
// it. Back with the new firmware it is verified, also when its serial is blank (the
// dialog looks for the recorded identity instead of asking the object the loader switch
// deleted); a monitor with the same identity but the old firmware is not.
TEST_F(MainWindowTest, PowerCycleIsFollowedByTheVerification) {
  const std::string blank(8, '\0');
  const struct {
    bool sameFirmware;
    std::string serial;
  } cases[] = {{true, "20260001"}, {true, blank}, {false, "20260001"}};
  for (const auto& c : cases) {
    const bool sameFirmware = c.sameFirmware;
    SCOPED_TRACE(::testing::Message()
                 << sameFirmware << (c.serial == blank ? " blank serial" : ""));
    sim::MonitorConfig config = test::SmallMonitor();
    config.serial = c.serial;
    config.returnsAfterLoader = false;
    WindowRig rig(config);
    TestWindow window(rig.Setup());
    ScriptedUser user;
    std::shared_ptr<sim::EmulatedMonitor> stranger;
    StartWithPackage(user, window, rig);
    UpdateOnceAccepted(user, window);
    user.Then(
        "the power-cycle dialog",
        [] { return dynamic_cast<CRebootDlg*>(QApplication::activeModalWidget()); },
        [&] {
          if (sameFirmware) {
            rig.monitor().PowerCycle();
          } else {
            rig.monitor().Unplug();
            stranger = rig.bench().rig().bus().AddMonitor(config);
          }
        });
    EXPECT_TRUE(rig.Run(window, user)) << user.Waiting();

    EXPECT_EQ(window.UpdateResults(), std::vector<ResultCode>{kErrNeedsPowerCycle});
    ASSERT_EQ(user.messages().size(), 1u);
    if (sameFirmware) {
      EXPECT_EQ(user.messages()[0].text, CompleteText(rig.bench().ExpectedVersion()));
      EXPECT_FALSE(rig.BackupLeft());
    } else {
      EXPECT_EQ(user.messages()[0].icon, QMessageBox::Critical);
      EXPECT_EQ(user.messages()[0].text, LoadText(650));
      EXPECT_TRUE(rig.BackupLeft());
    }
  }
}

TEST_F(MainWindowTest, FinishedUpdateIsRecognisedAtStart) {
  sim::MonitorConfig config = test::SmallMonitor();
  config.returnsAfterLoader = false;
  WindowRig rig(config);
  {
    // A run that ended in the power-cycle dialog without the monitor coming back.
    TestWindow window(rig.Setup());
    ScriptedUser user;
    StartWithPackage(user, window, rig);
    UpdateOnceAccepted(user, window);
    user.Then(
        "the power-cycle dialog",
        [] { return dynamic_cast<CRebootDlg*>(QApplication::activeModalWidget()); },
        [] {
          auto* reboot = dynamic_cast<CRebootDlg*>(QApplication::activeModalWidget());
          reboot->EndDialog(CTemplateDialog::kIdCancel);
        });
    EXPECT_TRUE(rig.Run(window, user)) << user.Waiting();
    ASSERT_TRUE(rig.BackupLeft());
  }
  rig.monitor().PowerCycle();
  TestWindow window(rig.Setup());
  ScriptedUser user;
  user.AcceptNotice();
  EXPECT_TRUE(rig.Run(window, user)) << user.Waiting();
  ASSERT_EQ(user.messages().size(), 1u);
  EXPECT_EQ(user.messages()[0].icon, QMessageBox::Information);
  EXPECT_EQ(user.messages()[0].text, CompleteText(rig.bench().ExpectedVersion()));
  EXPECT_FALSE(rig.BackupLeft());
  EXPECT_EQ(rig.monitor().Setting54(), config.setting54);
}

// An update whose record could not be deleted at its end says so after "Complete"; the next
// start takes the record left at its last stage as the finished update it is, instead of
// offering to resume it (Update would put the monitor into its update state again).
TEST_F(MainWindowTest, RecordLeftByAFinishedUpdateIsRecognisedAtTheNextStart) {
  WindowRig rig;
  const sim::MonitorSettings before = rig.monitor().Settings();
  {
    TestWindow window(rig.Setup());
    ScriptedUser user;
    StartWithPackage(user, window, rig);
    UpdateOnceAccepted(user, window);
    lf::testing::RefusingDeletion refusing;
    const ScopedFileCalls seam(refusing);
    EXPECT_TRUE(rig.Run(window, user)) << user.Waiting();
    ASSERT_EQ(user.messages().size(), 2u);
    EXPECT_EQ(user.messages()[0].text, CompleteText(rig.bench().ExpectedVersion()));
    EXPECT_EQ(user.messages()[1].icon, QMessageBox::Warning);
    EXPECT_NE(user.messages()[1].text.find(rig.bench().BackupPath().string()), std::string::npos)
        << user.messages()[1].text;
  }
  ASSERT_TRUE(rig.BackupLeft());

  TestWindow window(rig.Setup());
  ScriptedUser user;
  user.AcceptNotice();
  EXPECT_TRUE(rig.Run(window, user)) << user.Waiting();
  ASSERT_EQ(user.messages().size(), 1u);
  EXPECT_EQ(user.messages()[0].text, CompleteText(rig.bench().ExpectedVersion()));
  EXPECT_FALSE(rig.BackupLeft());
  const sim::MonitorSettings after = rig.monitor().Settings();
  EXPECT_EQ(after.s54, before.s54);
  EXPECT_EQ(after.s53, before.s53);
  EXPECT_EQ(after.s45, before.s45);
}

TEST_F(MainWindowTest, DecliningTheNoticeTouchesNothing) {
  WindowRig rig;
  TestWindow window(rig.Setup());
  ScriptedUser user;
  user.DeclineNotice();
  EXPECT_TRUE(rig.Run(window, user)) << user.Waiting();
  EXPECT_TRUE(rig.monitor().Journal().empty());
  EXPECT_FALSE(rig.BackupLeft());
  EXPECT_TRUE(user.messages().empty());
}

// While a worker runs, Escape, the close box and Enter leave the window open, and each
// attempt to close it gets one message that says why; once it has ended, Enter still does
// nothing and the close box closes.
TEST_F(MainWindowTest, CloseAndEnterAreRefusedWhileAWorkerRuns) {
  WindowRig rig;
  TestWindow window(rig.Setup());
  ScriptedUser user;
  std::atomic<bool> release{false};
  std::atomic<bool> held{false};
  window.onAttemptEnded = [&](int, ResultCode) {
    held = true;
    for (int i = 0; i < 3000 && !release; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  };
  const std::function<void()> attempts[] = {
      [&window] { QTest::keyClick(&window, Qt::Key_Escape); },
      [&window] { window.close(); },
  };
  StartWithPackage(user, window, rig);
  UpdateOnceAccepted(user, window);
  user.Then(
      "the update worker held", [&] { return held.load() && WindowRig::Waiting(window); },
      [&] {
        QTest::keyClick(&window, Qt::Key_Return);
        QTest::keyClick(&window, Qt::Key_Enter);
        EXPECT_TRUE(user.messages().empty()) << "Enter is no closing attempt";
      });
  for (std::size_t i = 0; i < std::size(attempts); ++i) {
    user.Then(
        "closing attempt " + std::to_string(i + 1),
        [&, i] { return WindowRig::Waiting(window) && user.messages().size() == i; },
        [&, i] {
          attempts[i]();
          EXPECT_TRUE(window.isVisible());
          EXPECT_FALSE(Enabled(window, kSelectFile));
        });
  }
  user.Then(
      "the last refusal answered",
      [&] { return WindowRig::Waiting(window) && user.messages().size() == std::size(attempts); },
      [&] { release = true; });
  EXPECT_TRUE(rig.Run(window, user)) << user.Waiting();
  EXPECT_EQ(window.UpdateResults(), std::vector<ResultCode>{kResultOk});
  ASSERT_EQ(user.messages().size(), std::size(attempts) + 1);
  for (std::size_t i = 0; i < std::size(attempts); ++i) {
    EXPECT_EQ(user.messages()[i].icon, QMessageBox::Warning);
    EXPECT_EQ(user.messages()[i].text, LoadText(1201));
  }

  // Without a worker: Enter in the ready state never ends the window; it presses the
  // focused button (Select File), and with no button focused it does nothing.
  WindowRig second;
  TestWindow idle(second.Setup());
  ScriptedUser idleUser;
  idleUser.AcceptNotice();
  idleUser.Then(
      "the window", [&] { return WindowRig::Waiting(idle); },
      [&] {
        if (idle.focusWidget() != nullptr) {
          idle.focusWidget()->clearFocus();
        }
        QTest::keyClick(&idle, Qt::Key_Return);
        QTest::keyClick(&idle, Qt::Key_Enter);
        EXPECT_TRUE(idle.isVisible());
        EXPECT_TRUE(Enabled(idle, kSelectFile));
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "nothing was opened";
        idle.Control(kSelectFile)->setFocus();
        QTest::keyClick(idle.focusWidget(), Qt::Key_Enter);
      });
  idleUser.Then(
      "the file dialog opened by Enter",
      [] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()) != nullptr; },
      [] { qobject_cast<QFileDialog*>(QApplication::activeModalWidget())->reject(); });
  idleUser.Then(
      "the window again", [&] { return WindowRig::Waiting(idle); }, [&] { idle.close(); });
  EXPECT_TRUE(second.Run(idle, idleUser)) << idleUser.Waiting();
  // Closing without an update put setting 54 back and removed the backup file.
  EXPECT_EQ(second.monitor().Setting54(), sim::MonitorConfig{}.setting54);
  EXPECT_FALSE(second.BackupLeft());
}

// Under "All Files" the file dialog lists a file without an extension, and its name typed
// alone chooses that very file.
TEST_F(MainWindowTest, AllFilesListsAndTakesAFileWithoutAnExtension) {
  WindowRig rig;
  const std::filesystem::path bare = rig.Folder() / "firmware";
  std::filesystem::copy_file(rig.package(), bare);
  TestWindow window(rig.Setup());
  ScriptedUser user;
  user.AcceptNotice();
  user.Then(
      "the window", [&] { return WindowRig::Waiting(window); },
      [&] { test::Click(window.Control<QPushButton>(kSelectFile)); });
  user.Then(
      "the file dialog",
      [] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()) != nullptr; },
      [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
        auto* list = dialog->findChild<QListView*>("listView");
        ASSERT_NE(types, nullptr);
        ASSERT_NE(list, nullptr);
        types->setFocus();
        QTest::keyClick(types, Qt::Key_Down);  // to "All Files"
        EXPECT_EQ(dialog->selectedNameFilter(), "All Files (*)");
        auto listed = [list] {
          const QAbstractItemModel* model = list->model();
          const QModelIndex root = list->rootIndex();
          for (int row = 0; row < model->rowCount(root); ++row) {
            if (model->index(row, 0, root).data().toString() == "firmware") {
              return true;
            }
          }
          return false;
        };
        EXPECT_TRUE(QTest::qWaitFor(listed, 5000)) << "the file without an extension is listed";
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText("firmware");
        test::Click(
            dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Open));
      });
  user.Then(
      "the file accepted", [&] { return WindowRig::Waiting(window) && Enabled(window, kUpdate); },
      [&] {
        EXPECT_TRUE(user.messages().empty());
        window.close();
      });
  EXPECT_TRUE(rig.Run(window, user)) << user.Waiting();
}

TEST_F(MainWindowTest, OnlyTheFirstDroppedFileIsChecked) {
  WindowRig rig;
  const std::filesystem::path notAFile = rig.Folder() / "notes.txt";
  std::ofstream(notAFile) << "not an update file";
  TestWindow window(rig.Setup());
  ScriptedUser user;
  user.AcceptNotice();
  user.Then(
      "the window", [&] { return WindowRig::Waiting(window); },
      [&] {
        Drop(window, {QUrl::fromLocalFile(QString::fromStdString(rig.package().string())),
                      QUrl::fromLocalFile(QString::fromStdString(notAFile.string()))});
        // The check runs: both buttons wait for it.
        EXPECT_FALSE(Enabled(window, kSelectFile));
        EXPECT_FALSE(Enabled(window, kUpdate));
      });
  user.Then(
      "the file accepted", [&] { return WindowRig::Waiting(window) && Enabled(window, kUpdate); },
      [&] { window.close(); });
  EXPECT_TRUE(rig.Run(window, user)) << user.Waiting();
  EXPECT_TRUE(user.messages().empty());
}

// A drop counts only while Select File is enabled: not during a check, nor when an
// interrupted update is ready to be continued.
TEST_F(MainWindowTest, DropWhileSelectFileIsDisabledDoesNothing) {
  WindowRig rig;
  const std::filesystem::path notAFile = rig.Folder() / "notes.txt";
  std::ofstream(notAFile) << "not an update file";
  TestWindow window(rig.Setup());
  ScriptedUser user;
  user.AcceptNotice();
  user.Then(
      "the window", [&] { return WindowRig::Waiting(window); },
      [&] {
        EXPECT_TRUE(
            Drop(window, {QUrl::fromLocalFile(QString::fromStdString(rig.package().string()))}));
        // A second drop while the first file is checked: the drag is not shown as taken.
        EXPECT_FALSE(
            Drop(window, {QUrl::fromLocalFile(QString::fromStdString(notAFile.string()))}));
      });
  user.Then(
      "the file accepted", [&] { return WindowRig::Waiting(window) && Enabled(window, kUpdate); },
      [&] {
        EXPECT_EQ(TextOf(window, 1036), FormatVersion(rig.bench().ExpectedVersion()));
        window.close();
      });
  EXPECT_TRUE(rig.Run(window, user)) << user.Waiting();
  // The dropped text file was never checked: no refusal was shown.
  EXPECT_TRUE(user.messages().empty());
}

// A file named when the program starts is checked once the window waits for the user; a
// file handed over while another window of the program is in front of the main window
// (here the About box) is not taken, as a drop could not reach the window then.
TEST_F(MainWindowTest, FileNamedAtStartIsCheckedAndOneHandedOverBehindADialogIsNot) {
  WindowRig rig;
  CLumaflashUserDlg::Setup setup = rig.Setup();
  setup.fileAtStart = QString::fromStdString(rig.package().string());
  TestWindow window(std::move(setup));
  ScriptedUser user;
  user.AcceptNotice();
  user.Then(
      "the file named at start accepted",
      [&] { return WindowRig::Waiting(window) && Enabled(window, kUpdate); },
      [&] {
        EXPECT_EQ(TextOf(window, 1036), FormatVersion(rig.bench().ExpectedVersion()));
        window.actions().front()->trigger();
      });
  user.Then(
      "the About box", [] { return dynamic_cast<CAboutDlg*>(QApplication::activeModalWidget()); },
      [&] {
        window.TakeFile(QString::fromStdString(rig.package().string()));
        // No check started: Select File would wait for it.
        EXPECT_TRUE(Enabled(window, kSelectFile));
        test::Click(dynamic_cast<CAboutDlg*>(QApplication::activeModalWidget())
                        ->Control<QPushButton>(CAboutDlg::kIdOkButton));
      });
  user.Then(
      "the window again", [&] { return WindowRig::Waiting(window); },
      [&] {
        EXPECT_TRUE(Enabled(window, kSelectFile));
        window.close();
      });
  EXPECT_TRUE(rig.Run(window, user)) << user.Waiting();
  EXPECT_TRUE(user.messages().empty());
}

struct Interrupted {
  StageCode stage;
  std::int32_t monitorKind;
  // The monitor already reports the version the update produces (sub-image 1 carries it)
  // and the record is in the range where the start recognises a finished update.
  bool finishedAtStart = false;
};

// An update cut off at each stage: the next start shows the recorded monitor and versions
// and offers only Update (a drop does nothing); Update finishes it. A record that stopped
// before the first phase gives the window of a fresh run instead.
TEST_F(MainWindowTest, InterruptedUpdateIsReadyToResumeAtEachStage) {
  const Interrupted cases[] = {
      {StageNew, kMonitorKindNormal},        {StageSettingsSaved, kMonitorKindNormal},
      {StagePrepared, kMonitorKindNormal},   {StageImage1Done, kMonitorKindNormal, true},
      {StageImage1Done, kMonitorKindLoader}, {StageImage2Done, kMonitorKindLoader},
      {StageImage3Done, kMonitorKindNormal},
  };
  for (const Interrupted& c : cases) {
    SCOPED_TRACE(::testing::Message() << "stage " << c.stage << ", kind " << c.monitorKind);
    WindowRig rig;
    const std::string previous = test::VersionText(rig.monitor().RunningVersion());
    rig.Interrupt(c.stage, c.monitorKind);
    if (HasFailure())
      return;
    TestWindow window(rig.Setup());
    ScriptedUser user;
    int highest = 0;
    user.AcceptNotice();
    if (c.finishedAtStart) {
      EXPECT_TRUE(rig.Run(window, user)) << user.Waiting();
      ASSERT_EQ(user.messages().size(), 1u);
      EXPECT_EQ(user.messages()[0].icon, QMessageBox::Information);
      EXPECT_EQ(user.messages()[0].text, CompleteText(rig.bench().ExpectedVersion()));
      EXPECT_FALSE(rig.BackupLeft());
      continue;
    }
    if (c.stage == StageNew) {
      user.Then(
          "the window", [&] { return WindowRig::Waiting(window); },
          [&] {
            EXPECT_TRUE(Enabled(window, kSelectFile));
            EXPECT_FALSE(Enabled(window, kUpdate));
            EXPECT_EQ(TextOf(window, 1036), "");
            window.close();
          });
      EXPECT_TRUE(rig.Run(window, user)) << user.Waiting();
      // Nothing of the update was done: closing undoes the capture.
      EXPECT_FALSE(rig.BackupLeft());
      EXPECT_EQ(rig.monitor().Setting54(), sim::MonitorConfig{}.setting54);
      continue;
    }
    user.Then(
        "the resume-ready window", [&] { return WindowRig::Waiting(window); },
        [&] {
          EXPECT_EQ(TextOf(window, 1010), "KT304A (S/N:20260001)");
          EXPECT_EQ(TextOf(window, 1035), FormatVersion(previous));
          EXPECT_EQ(TextOf(window, 1036), FormatVersion(rig.bench().ExpectedVersion()));
          EXPECT_TRUE(Enabled(window, kUpdate));
          EXPECT_FALSE(Enabled(window, kSelectFile));
          EXPECT_EQ(TextOf(window, kStatus), LoadText(1273));
          EXPECT_GT(Progress(window)->maximum(), 0);
          EXPECT_NE(Progress(window)->maximum(), 10000);
          Drop(window, {QUrl::fromLocalFile(QString::fromStdString(rig.package().string()))});
          EXPECT_TRUE(Enabled(window, kUpdate));
          QObject::connect(Progress(window), &QProgressBar::valueChanged,
                           [&](int value) { highest = std::max(highest, value); });
          test::Click(window.Control<QAbstractButton>(kUpdate));
        });
    user.ConfirmWarning();
    EXPECT_TRUE(rig.Run(window, user)) << user.Waiting();
    EXPECT_EQ(window.UpdateResults(), std::vector<ResultCode>{kResultOk});
    ASSERT_EQ(user.messages().size(), 1u);
    EXPECT_EQ(user.messages()[0].text, CompleteText(rig.bench().ExpectedVersion()));
    EXPECT_TRUE(rig.bench().FlashHoldsPackage());
    EXPECT_FALSE(rig.BackupLeft());
    if (c.stage != StageImage3Done) {  // only the last phase, which counts no steps, is left
      EXPECT_EQ(highest, Progress(window)->maximum());
    }
  }
}

// The update worker hands its position over from its own thread without waiting; the GUI
// thread shows it, kept inside the range (an empty range shows as one step), and holds the
// bar where a later position is lower, until a new range starts it afresh.
TEST_F(MainWindowTest, PositionsFromTheWorkerShowInsideTheRangeAndNeverGoBack) {
  WindowRig rig;
  TestWindow window(rig.Setup());
  ScriptedUser user;
  user.AcceptNotice();
  user.Then(
      "the window", [&] { return WindowRig::Waiting(window); },
      [&] {
        const struct Case {
          int low, high;
          std::vector<int> positions;
          std::vector<int> shown;  // after each position
        } cases[] = {
            {0, 10000, {4321}, {4321}},
            {0, 10000, {10000}, {10000}},
            {0, 10000, {20000}, {10000}},
            {0, 10000, {-5}, {0}},
            {100, 200, {50}, {100}},
            {5, 5, {7}, {6}},
            {0, 10000, {5400, 1400, 5000, 6000}, {5400, 5400, 5400, 6000}},
        };
        for (const Case& c : cases) {
          SCOPED_TRACE(c.positions.front());
          window.SetProgressRange(c.low, c.high);
          EXPECT_EQ(Progress(window)->value(), c.low);
          for (std::size_t i = 0; i < c.positions.size(); ++i) {
            // Joined before the GUI thread turns again: a worker that waited for the window
            // would never return.
            std::thread worker([&] { window.SetProgressPosition(c.positions[i]); });
            worker.join();
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return Progress(window)->value() == c.shown[i]; }, 5000))
                << "position " << c.positions[i] << " shows " << Progress(window)->value();
            // Several ticks of the bar later it still shows the same.
            QTest::qWait(3 * CLumaflashUserDlg::kProgressPeriodMs);
            EXPECT_EQ(Progress(window)->value(), c.shown[i]);
          }
        }
        window.close();
      });
  EXPECT_TRUE(rig.Run(window, user)) << user.Waiting();
}

// An update file whose step count does not fit in 16 bits: the bar's range is the whole
// count, so the bar does not start full.
TEST_F(MainWindowTest, ProgressRangeTakesTheWholeStepCount) {
  WindowRig rig;
  test::PackagePlan plan = test::ThreeImagePackage();
  // Sub-image 1 alone takes more than 65536 steps: each 512-byte block is written and read.
  plan.image1Length = 33000u * 512u;
  const std::filesystem::path large = rig.Folder() / "large.pnu";
  test::WrittenPackage written;
  ASSERT_EQ(test::WritePackageFile(
                large, "KT304A", test::VersionText(rig.monitor().RunningVersion()), plan, &written),
            kResultOk);
  FileHandle loaded{};
  ASSERT_EQ(UpdateFileStore().LoadUpdateFile(large, &loaded), kResultOk);
  const std::uint32_t steps = ExpectedStepsFromFile(loaded);
  ReleaseUpdateFiles();
  ASSERT_GT(steps, 0xFFFFu);
  TestWindow window(rig.Setup());
  ScriptedUser user;
  user.AcceptNotice();
  user.Then(
      "the window", [&] { return WindowRig::Waiting(window); },
      [&] { test::Click(window.Control<QPushButton>(kSelectFile)); });
  user.ChooseFile(large);
  user.Then(
      "the file accepted", [&] { return WindowRig::Waiting(window) && Enabled(window, kUpdate); },
      [&] {
        EXPECT_EQ(Progress(window)->minimum(), 0);
        EXPECT_EQ(Progress(window)->maximum(), static_cast<int>(steps));
        window.close();
      });
  EXPECT_TRUE(rig.Run(window, user)) << user.Waiting();
}

}  // namespace
}  // namespace lf
