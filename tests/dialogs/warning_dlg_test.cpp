/*
 * Tests the warning dialog shown before an update: its texts in English and Japanese, built from
 * the owner's estimate in minutes, and the rule that the execute button is enabled only while both
 * check boxes are ticked. The owner always returns an estimate of 6 minutes. Each test opens the
 * dialog with OpenModal and ends it through its controls, its keys, or EndDialog, so the same
 * object can be opened again. Clicks, keys and screen-reader toggles are driven through Qt's test
 * and accessibility interfaces.
 */
#include "dialogs/warning_dlg.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include "tests/dialogs/qt_test_env.h"
#include "text/text_catalogue.h"

namespace lf {
namespace {

// Stands in for the main window: the owner the dialog takes its estimate from.
class EstimateOwner : public QWidget, public UpdateEstimateSource {
 public:
  explicit EstimateOwner(unsigned minutes) : minutes_(minutes) {}
  unsigned EstimateUpdateMinutes() override { return minutes_; }

 private:
  unsigned minutes_;
};

class WarningDlgTest : public ::testing::Test {
 protected:
  void SetUp() override { SetTextLanguage(TextLanguage::kEnglish); }
  void TearDown() override { ClearTextLanguage(); }

  QString Text(int id) { return dialog_.Control<QLabel>(id)->text(); }
  QCheckBox* Box(int id) { return dialog_.Control<QCheckBox>(id); }
  QPushButton* Button(int id) { return dialog_.Control<QPushButton>(id); }

  // An estimate of 6 minutes; the texts below are checked against it.
  EstimateOwner owner_{6};
  CWarningDlg dialog_{&owner_};
  // Only counts beeps in the test that installs a beep function.
  int beeps_ = 0;
};

TEST_F(WarningDlgTest, ShowsTheEstimateInTwoCharacterFields) {
  ASSERT_TRUE(dialog_.OpenModal());
  // The number is padded to two characters, so 6 becomes a space and a 6, which puts two spaces
  // after "about".
  EXPECT_EQ(Text(1023), "Time for update: about  6 minute(s)");
  EXPECT_EQ(Text(1027),
            "(Also perform the following steps if the screen does not display for more than 11 "
            "minutes.)");
  EXPECT_EQ(Text(1026).toStdString(), LoadText(357));
  EXPECT_EQ(Box(1024)->text().toStdString(), LoadText(353));
  EXPECT_EQ(Button(1018)->text(), "Cancel");
  EXPECT_EQ(Button(1019)->text(), "Beep");
  dialog_.EndDialog(CTemplateDialog::kIdCancel);

  // Reopening after a language switch shows the new language, so the texts are loaded on each
  // opening.
  SetTextLanguage(TextLanguage::kJapanese);
  ASSERT_TRUE(dialog_.OpenModal());
  EXPECT_EQ(Text(1023), "アップデートに必要な時間：約 6分");
  EXPECT_TRUE(Text(1027).contains("11分以上"));
  EXPECT_EQ(Button(1018)->text(), "キャンセル");
  dialog_.EndDialog(CTemplateDialog::kIdCancel);
}

TEST_F(WarningDlgTest, ExecuteNeedsBothBoxesTicked) {
  struct Step {
    int click;
    bool executeEnabled;
  };
  // Clicks toggle: 1024 on (one ticked), 1025 on (both), 1024 off, 1024 on (both), 1025 off, 1024
  // off (none), 1025 on (one), so Execute is enabled only after the second and fourth clicks.
  const Step steps[] = {{1024, false}, {1025, true},  {1024, false}, {1024, true},
                        {1025, false}, {1024, false}, {1025, false}};
  ASSERT_TRUE(dialog_.OpenModal());
  EXPECT_FALSE(Button(1017)->isEnabled());
  EXPECT_FALSE(Box(1024)->isChecked());
  EXPECT_FALSE(Box(1025)->isChecked());
  int n = 0;
  for (const Step& step : steps) {
    test::Click(Box(step.click));
    EXPECT_EQ(Button(1017)->isEnabled(), step.executeEnabled) << "after click " << n;
    ++n;
  }
  dialog_.EndDialog(CTemplateDialog::kIdCancel);
}

// A screen reader ticks a box through its toggle action, which changes the state without a
// click.
TEST_F(WarningDlgTest, BoxesTickedByAScreenReaderEnableExecute) {
  ASSERT_TRUE(dialog_.OpenModal());
  for (int id : {1024, 1025}) {
    EXPECT_FALSE(Button(1017)->isEnabled()) << id;
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(Box(id));
    ASSERT_NE(box, nullptr);
    QAccessibleActionInterface* actions = box->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    // The toggle action changes the state without a click, so Execute has to follow the box's
    // state and not its clicks.
    actions->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(Box(id)->isChecked());
  }
  EXPECT_TRUE(Button(1017)->isEnabled());
  dialog_.EndDialog(CTemplateDialog::kIdCancel);
}

TEST_F(WarningDlgTest, KeysNeverGetPastTheCheckBoxes) {
  ASSERT_TRUE(dialog_.OpenModal());
  // Neither Return nor Enter ends the dialog while the boxes are unticked; only Escape does, with
  // Cancel.
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
    QTest::keyClick(&dialog_, key);
    EXPECT_TRUE(dialog_.isVisible()) << key;
  }
  QTest::keyClick(&dialog_, Qt::Key_Escape);
  EXPECT_FALSE(dialog_.isVisible());
  EXPECT_EQ(dialog_.result(), CTemplateDialog::kIdCancel);
}

// The warning opens on its first point; Enter presses the button that has the focus, and on a
// check box it neither ticks nor goes on.
TEST_F(WarningDlgTest, OpensOnTheFirstPointAndEnterPressesTheFocusedButton) {
  ASSERT_TRUE(dialog_.OpenModal());
  EXPECT_EQ(dialog_.focusWidget(), Box(1024));
  // Return on the focused box neither ticks it nor ends the dialog.
  QTest::keyClick(dialog_.focusWidget(), Qt::Key_Return);
  EXPECT_TRUE(dialog_.isVisible());
  EXPECT_FALSE(Box(1024)->isChecked());

  test::Click(Box(1024));
  test::Click(Box(1025));
  Button(1017)->setFocus();
  // With both boxes ticked and focus on Execute, Enter presses it and the dialog ends with OK.
  QTest::keyClick(dialog_.focusWidget(), Qt::Key_Enter);
  EXPECT_FALSE(dialog_.isVisible());
  EXPECT_EQ(dialog_.result(), CTemplateDialog::kIdOk);

  ASSERT_TRUE(dialog_.OpenModal());
  // Focus moved to Cancel, so Return presses Cancel.
  Button(1018)->setFocus();
  QTest::keyClick(dialog_.focusWidget(), Qt::Key_Return);
  EXPECT_FALSE(dialog_.isVisible());
  EXPECT_EQ(dialog_.result(), CTemplateDialog::kIdCancel);
}

TEST_F(WarningDlgTest, ExecuteEndsWithOkAndTheNextShowingStartsUnticked) {
  ASSERT_TRUE(dialog_.OpenModal());
  test::Click(Box(1024));
  test::Click(Box(1025));
  test::Click(Button(1017));
  EXPECT_FALSE(dialog_.isVisible());
  EXPECT_EQ(dialog_.result(), CTemplateDialog::kIdOk);

  // Reopening the same object unticks both boxes and disables Execute again.
  ASSERT_TRUE(dialog_.OpenModal());
  EXPECT_FALSE(Box(1024)->isChecked());
  EXPECT_FALSE(Box(1025)->isChecked());
  EXPECT_FALSE(Button(1017)->isEnabled());
  test::Click(Button(1018));
  EXPECT_EQ(dialog_.result(), CTemplateDialog::kIdCancel);
}

TEST_F(WarningDlgTest, BeepPlaysEachTimeAndKeepsTheDialogOpen) {
  dialog_.SetBeepFunction([this] { ++beeps_; });
  ASSERT_TRUE(dialog_.OpenModal());
  for (int i = 0; i < 3; ++i)
    test::Click(Button(1019));
  EXPECT_EQ(beeps_, 3);
  EXPECT_TRUE(dialog_.isVisible());
  dialog_.EndDialog(CTemplateDialog::kIdCancel);
}

}  // namespace
}  // namespace lf
