// Renders the main window in the states a person meets (monitor chosen, file accepted,
// updating, resume ready) and the About box, in both languages, and saves them as
// screenshots (LF_SCREENSHOT_DIR, or the folder the environment variable of that name
// gives). Every text shown must fit its control.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <atomic>
#include <chrono>
#include <thread>

#include "app/about_dlg.h"
#include "dialogs/label_fit.h"
#include "tests/app_window/window_rig.h"
#include "tests/dialogs/qt_test_env.h"
#include "text/text_catalogue.h"
#include "transfer/stage_codes.h"

namespace lf {
namespace {

using test::ScriptedUser;
using test::TestWindow;
using test::WindowRig;

// A set LF_SCREENSHOT_DIR wins over the built-in folder; a variable set to an empty string counts
// as unset.
QString ScreenshotDir() {
  const QString chosen = qEnvironmentVariable("LF_SCREENSHOT_DIR");
  return chosen.isEmpty() ? QString(LF_SCREENSHOT_DIR) : chosen;
}

// Only labels that show text (no pixmap) are checked, and each check is non-fatal, so every label
// that needs room is reported and the grab is still saved, e.g. as "<dir>/about_ja.png".
void Save(QWidget& widget, const char* name, const char* language) {
  for (const QLabel* label : widget.findChildren<QLabel*>()) {
    if (label->pixmap().isNull() && !label->text().isEmpty()) {
      EXPECT_TRUE(LabelTextFits(*label))
          << name << " " << language << ": " << label->objectName().toStdString() << " \""
          << label->text().toStdString() << "\" needs more room";
    }
  }
  const QString file = QString("%1/%2_%3.png").arg(ScreenshotDir(), name, language);
  EXPECT_TRUE(widget.grab().save(file)) << file.toStdString();
}

// Each language is paired with the short code that ends the screenshot names.
const std::pair<TextLanguage, const char*> kLanguages[] = {{TextLanguage::kEnglish, "en"},
                                                           {TextLanguage::kJapanese, "ja"}};

TEST(WindowRendering, MainWindowStatesAndAboutBoxInBothLanguages) {
  // The folder must exist before any grab is saved. mkpath also succeeds when it already exists.
  ASSERT_TRUE(QDir().mkpath(ScreenshotDir()));
  for (const auto& [language, code] : kLanguages) {
    SetTextLanguage(language);
    WindowRig rig;
    TestWindow window(rig.Setup());
    ScriptedUser user;
    // held and release are shared between the worker thread, which runs the hook, and the GUI
    // thread, which runs the steps.
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    // The update is held at its end, with the bar full, while the picture is taken.
    window.onAttemptEnded = [&](int, ResultCode) {
      // This runs on the worker's thread. Setting held tells the "update held" step that the
      // attempt has ended. The loop then waits at most 3000 × 5 ms = 15 s for release, so a
      // release that never comes cannot hang the worker for good.
      held = true;
      for (int i = 0; i < 3000 && !release; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    };
    user.AcceptNotice();
    user.Then(
        "the window", [&] { return WindowRig::Waiting(window); },
        [&] {
          Save(window, "main_monitor_chosen", code);
          // The About box can run its own modal loop here because a step's act runs from the event
          // loop. It is closed before Select File is clicked, so the file dialog is the next modal
          // window in front.
          CAboutDlg about(&window);
          ASSERT_TRUE(about.OpenModal());
          Save(about, "about", code);
          about.EndDialog(CTemplateDialog::kIdOk);
          test::Click(window.Control<QPushButton>(CLumaflashUserDlg::kIdSelectFile));
        });
    user.ChooseFile(rig.package());
    user.Then(
        "the file accepted",
        [&] {
          // Waiting alone also holds before the file check has finished. The Update button only
          // turns enabled once the file is accepted.
          return WindowRig::Waiting(window) &&
                 window.Control(CLumaflashUserDlg::kIdUpdate)->isEnabled();
        },
        [&] {
          Save(window, "main_file_accepted", code);
          // Update opens the warning that ConfirmWarning answers.
          test::Click(window.Control<QAbstractButton>(CLumaflashUserDlg::kIdUpdate));
        });
    user.ConfirmWarning();
    user.Then(
        "the update held", [&] { return held.load() && WindowRig::Waiting(window); },
        [&] {
          // The worker is blocked in onAttemptEnded at this point, so the window shows the full
          // bar.
          Save(window, "main_updating", code);
          // Letting the hook return passes the result on to the window, so the run can end.
          release = true;
        });
    EXPECT_TRUE(rig.Run(window, user)) << user.Waiting();

    WindowRig resumeRig;
    // The monitor and backup are left as after StageImage2Done, so the new window starts in its
    // resume-ready state.
    resumeRig.Interrupt(StageImage2Done, kMonitorKindLoader);
    TestWindow resume(resumeRig.Setup());
    ScriptedUser resumeUser;
    resumeUser.AcceptNotice();
    resumeUser.Then(
        "the resume-ready window", [&] { return WindowRig::Waiting(resume); },
        [&] {
          Save(resume, "main_resume_ready", code);
          // Closing ends DoModal, so Run returns instead of running into its deadline.
          resume.close();
        });
    EXPECT_TRUE(resumeRig.Run(resume, resumeUser)) << resumeUser.Waiting();
  }
  // Resets the language so later tests do not inherit Japanese.
  ClearTextLanguage();
}

}  // namespace
}  // namespace lf
