// The About box: opened from the main window's context-menu item with text 101, in either
// language, with the program's version and icon; OK closes it. The update history: the
// menu's second item.
#include "app/about_dlg.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "app/app_options.h"
#include "app/history_dlg.h"
#include "session/update_history.h"
#include "tests/app_window/window_rig.h"
#include "tests/dialogs/qt_test_env.h"
#include "text/text_catalogue.h"

namespace lf {
namespace {

// Each language is checked for its own title; the version text and icon are the same in both.
TEST(AboutDlgTest, ShowsNameVersionAndIconInEachLanguage) {
  const struct {
    TextLanguage language;
    const char* title;
  } cases[] = {{TextLanguage::kEnglish, "About Lumaflash"},
               {TextLanguage::kJapanese, "バージョン情報 Lumaflash"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    SetTextLanguage(c.language);
    CAboutDlg about;
    bool checked = false;
    // A zero-delay timer runs the checks once DoModal's event loop turns. DoModal does not return
    // until the dialog ends, so checks placed after it would see a closed dialog.
    QTimer::singleShot(0, [&] {
      EXPECT_EQ(about.windowTitle().toStdString(), c.title);
      EXPECT_EQ(about.Control<QLabel>(CAboutDlg::kIdVersionText)->text().toStdString(),
                kVersionText);
      const QLabel* icon = about.Control<QLabel>(CAboutDlg::kIdIcon);
      ASSERT_NE(icon, nullptr);
      EXPECT_FALSE(icon->pixmap().isNull());
      auto* ok = about.Control<QPushButton>(CAboutDlg::kIdOkButton);
      EXPECT_TRUE(ok->isDefault());
      // The flag shows that the queued checks ran before OK ended the dialog.
      checked = true;
      test::Click(ok);
    });
    EXPECT_EQ(about.DoModal(), CTemplateDialog::kIdOk);
    EXPECT_TRUE(checked);
  }
  // The language is global, so it is cleared to keep later tests unaffected.
  ClearTextLanguage();
}

// Each Then step waits until its condition holds, then acts; Run drives the steps in order.
TEST(AboutDlgTest, OpensFromTheMainWindowsContextMenu) {
  SetTextLanguage(TextLanguage::kEnglish);
  test::WindowRig rig;
  test::TestWindow window(rig.Setup());
  test::ScriptedUser user;
  bool shown = false;
  user.AcceptNotice();
  user.Then(
      "the window", [&] { return test::WindowRig::Waiting(window); },
      [&] {
        const QList<QAction*> actions = window.actions();
        // Exactly two context-menu actions: text 101 from the catalogue, then the history item.
        ASSERT_EQ(actions.size(), 2);
        EXPECT_EQ(actions[0]->text().toStdString(), LoadText(101));
        EXPECT_EQ(actions[1]->text().toStdString(), "Update history…");
        EXPECT_EQ(window.contextMenuPolicy(), Qt::ActionsContextMenu);
        actions[0]->trigger();
      });
  // The condition becomes true once the About box is the active modal widget.
  user.Then(
      "the About box", [] { return dynamic_cast<CAboutDlg*>(QApplication::activeModalWidget()); },
      [&] {
        shown = true;
        auto* about = dynamic_cast<CAboutDlg*>(QApplication::activeModalWidget());
        test::Click(about->Control<QPushButton>(CAboutDlg::kIdOkButton));
      });
  user.Then(
      "the window again", [&] { return test::WindowRig::Waiting(window); },
      [&] { window.close(); });
  // Run returns false when a step was never reached; Waiting() names that step.
  EXPECT_TRUE(rig.Run(window, user)) << user.Waiting();
  EXPECT_TRUE(shown);
  ClearTextLanguage();
}

}  // namespace
// The history the console tool also lists, newest first, with a note for a damaged line.
TEST(HistoryDlgTest, OpensFromTheMainWindowsContextMenuNewestFirst) {
  SetTextLanguage(TextLanguage::kEnglish);
  // mkdtemp replaces the Xs in place and returns null on failure.
  char folder[] = "/tmp/lf-history-dlg-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::filesystem::path history = std::filesystem::path(folder) / "history.jsonl";
  std::string error;
  // Both entries share one timestamp, so newest-first order can come only from their order in the
  // file.
  for (const char* serial : {"OLDER001", "NEWER002"}) {
    HistoryEntry entry;
    entry.started = "2026-12-14T01:00:00Z";
    entry.ended = entry.started;
    entry.serial = serial;
    entry.result = "0x00000000";
    ASSERT_TRUE(AppendHistory(entry, &error, history)) << error;
  }
  std::ofstream(history, std::ios::app) << "{broken\n";
  const std::string text = HistoryDialogText(history).toStdString();
  EXPECT_NE(text.find("line 3: not a JSON object"), std::string::npos) << text;
  EXPECT_LT(text.find("NEWER002"), text.find("OLDER001")) << text;

  // The window's history is looked up under XDG_STATE_HOME, which now points at the temporary
  // folder.
  setenv("XDG_STATE_HOME", folder, 1);
  test::WindowRig rig;
  test::TestWindow window(rig.Setup());
  test::ScriptedUser user;
  bool shown = false;
  user.AcceptNotice();
  user.Then(
      "the window", [&] { return test::WindowRig::Waiting(window); },
      [&] { window.actions().at(1)->trigger(); });
  user.Then(
      "the history", [] { return dynamic_cast<CHistoryDlg*>(QApplication::activeModalWidget()); },
      [&] {
        auto* dialog = dynamic_cast<CHistoryDlg*>(QApplication::activeModalWidget());
        auto* view = dialog->findChild<QPlainTextEdit*>();
        ASSERT_NE(view, nullptr);
        // Only folder/history.jsonl was written, so the window finds no history at its own path.
        // The text must then name the file it looked for.
        shown =
            view->toPlainText().toStdString().find("lumaflash/history.jsonl") != std::string::npos;
        // Rejecting the dialog ends it, so the next step sees the main window waiting again.
        dialog->reject();
      });
  user.Then(
      "the window again", [&] { return test::WindowRig::Waiting(window); },
      [&] { window.close(); });
  EXPECT_TRUE(rig.Run(window, user)) << user.Waiting();
  EXPECT_TRUE(shown) << "no history in the rig's state folder: the dialog names its file";
  // The variable and folder are removed so later tests use the default state location.
  unsetenv("XDG_STATE_HOME");
  std::filesystem::remove_all(folder);
  ClearTextLanguage();
}

}  // namespace lf
