// The About box: opened from the main window's context-menu item with text 101, in either
// language, with the program's version and icon; OK closes it.
#include "app/about_dlg.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "app/app_options.h"
#include "tests/app_window/window_rig.h"
#include "tests/dialogs/qt_test_env.h"
#include "text/text_catalogue.h"

namespace lf {
namespace {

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
    QTimer::singleShot(0, [&] {
      EXPECT_EQ(about.windowTitle().toStdString(), c.title);
      EXPECT_EQ(about.Control<QLabel>(CAboutDlg::kIdVersionText)->text().toStdString(),
                kVersionText);
      const QLabel* icon = about.Control<QLabel>(CAboutDlg::kIdIcon);
      ASSERT_NE(icon, nullptr);
      EXPECT_FALSE(icon->pixmap().isNull());
      auto* ok = about.Control<QPushButton>(CAboutDlg::kIdOkButton);
      EXPECT_TRUE(ok->isDefault());
      checked = true;
      test::Click(ok);
    });
    EXPECT_EQ(about.DoModal(), CTemplateDialog::kIdOk);
    EXPECT_TRUE(checked);
  }
  ClearTextLanguage();
}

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
        ASSERT_EQ(actions.size(), 1);
        EXPECT_EQ(actions[0]->text().toStdString(), LoadText(101));
        EXPECT_EQ(window.contextMenuPolicy(), Qt::ActionsContextMenu);
        actions[0]->trigger();
      });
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
  EXPECT_TRUE(rig.Run(window, user)) << user.Waiting();
  EXPECT_TRUE(shown);
  ClearTextLanguage();
}

}  // namespace
}  // namespace lf
