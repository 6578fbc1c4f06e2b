/*
 * Tests the pre-warning dialog in both English and Japanese. The parameterized fixture sets the
 * text language before each test and clears it afterwards. The tests check the dialog's texts
 * against catalogue entries 400, 401, 252 and 253, that the notice is read-only, named for screen
 * readers and long enough to scroll, and that the buttons and the Enter key end the dialog with OK
 * or Cancel.
 */
#include "dialogs/pre_warning_dlg.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

#include "tests/dialogs/qt_test_env.h"
#include "text/text_catalogue.h"

namespace lf {
namespace {

class PreWarningDlgTest : public ::testing::TestWithParam<TextLanguage> {
 protected:
  // The language is set before any dialog is built, so the texts the dialog loads are in that
  // language.
  void SetUp() override { SetTextLanguage(GetParam()); }
  void TearDown() override { ClearTextLanguage(); }
};

TEST_P(PreWarningDlgTest, ShowsTheNoticeReadOnlyWithItsBlankLines) {
  CPreWarningDlg dialog;
  ASSERT_TRUE(dialog.OpenModal());
  EXPECT_EQ(dialog.Control<QLabel>(1041)->text().toStdString(), LoadText(400));
  EXPECT_EQ(dialog.Control<QPushButton>(1017)->text().toStdString(), LoadText(252));
  EXPECT_EQ(dialog.Control<QPushButton>(1018)->text().toStdString(), LoadText(253));

  auto* notice = dialog.Control<QPlainTextEdit>(1040);
  QString expected = QString::fromStdString(LoadText(401));
  // The catalogue text uses CRLF breaks, while the edit holds plain newlines, so the expected text
  // is normalised before comparing.
  expected.replace("\r\n", "\n");
  EXPECT_EQ(notice->toPlainText(), expected);
  // Every line, the empty ones too, is a line of the box (the text ends with a break).
  EXPECT_EQ(notice->document()->blockCount(), expected.count('\n') + 1);
  // The notice must hold consecutive blank lines, so the block count actually exercises empty
  // lines.
  EXPECT_TRUE(expected.contains("\n\n\n"));

  EXPECT_TRUE(notice->isReadOnly());
  // A screen reader names the text by the notice's heading.
  EXPECT_EQ(QAccessible::queryAccessibleInterface(notice)->text(QAccessible::Name).toStdString(),
            LoadText(400));
  // Typing and backspace with the focus in the notice must leave its text unchanged.
  notice->setFocus();
  QTest::keyClicks(notice, "typed");
  QTest::keyClick(notice, Qt::Key_Backspace);
  EXPECT_EQ(notice->toPlainText(), expected);

  // A positive maximum means the notice is longer than its box.
  EXPECT_GT(notice->verticalScrollBar()->maximum(), 0) << "the notice should need scrolling";
  dialog.EndDialog(CTemplateDialog::kIdCancel);
}

TEST_P(PreWarningDlgTest, ButtonsEndTheDialog) {
  // 1017 must end the dialog with OK and 1018 with Cancel.
  const std::pair<int, int> cases[] = {{1017, CTemplateDialog::kIdOk},
                                       {1018, CTemplateDialog::kIdCancel}};
  for (const auto& [button, result] : cases) {
    CPreWarningDlg dialog;
    ASSERT_TRUE(dialog.OpenModal());
    test::Click(dialog.Control<QPushButton>(button));
    EXPECT_FALSE(dialog.isVisible()) << button;
    EXPECT_EQ(dialog.result(), result) << button;
  }
}

// Enter presses the button that has the focus; while the notice's text has it, Enter goes on.
TEST_P(PreWarningDlgTest, EnterPressesTheFocusedButtonAndGoesOnFromTheText) {
  // With the focus on the notice (1040), Enter must act as OK, the same as the focused OK button.
  const std::pair<int, int> cases[] = {{1017, CTemplateDialog::kIdOk},
                                       {1018, CTemplateDialog::kIdCancel},
                                       {1040, CTemplateDialog::kIdOk}};
  for (const auto& [focused, result] : cases) {
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
      CPreWarningDlg dialog;
      ASSERT_TRUE(dialog.OpenModal());
      dialog.Control(focused)->setFocus();
      // The key goes to the widget that actually holds the focus, and both Return and Enter are
      // tried.
      QTest::keyClick(dialog.focusWidget(), key);
      EXPECT_FALSE(dialog.isVisible()) << focused;
      EXPECT_EQ(dialog.result(), result) << focused;
    }
  }
}

// Every test of the fixture runs once for each language.
INSTANTIATE_TEST_SUITE_P(Languages, PreWarningDlgTest,
                         ::testing::Values(TextLanguage::kEnglish, TextLanguage::kJapanese));

}  // namespace
}  // namespace lf
