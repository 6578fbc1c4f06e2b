/*
 * Tests for the dialog layout code: MulDiv's rounding, the conversion from dialog units to pixels,
 * loading and validating the JSON dialog templates, building a dialog's controls from its
 * template, and placing a window centred and a third of the way down its area.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "dialogs/dialog_template.h"
#include "dialogs/dialog_units.h"
#include "dialogs/pre_warning_dlg.h"
#include "dialogs/select_monitor_dlg.h"
#include "dialogs/template_dialog.h"
#include "dialogs/window_placement.h"
#include "platform/hid/hid_bus.h"
#include "sim/emulated_bus.h"
#include "tests/dialogs/qt_test_env.h"

namespace lf {
namespace {

TEST(MulDiv, RoundsHalfAwayFromZero) {
  struct Case {
    int number, numerator, denominator, expected;
  };
  // The cases require rounding half away from zero. 12 × 13 / 8 = 19.5 gives 20, and 5 × 3 / 2 =
  // 7.5 gives 8 or −8 for any single negative sign. A zero denominator or a quotient that
  // overflows int gives −1, while 2147483647 × 2 / 2 still gives 2147483647, so the product may
  // exceed int as long as the quotient fits.
  const Case cases[] = {
      {12, 13, 8, 20},  // 19.5
      {11, 13, 8, 18},  // 17.875
      {9, 13, 8, 15},   // 14.625
      {5, 3, 2, 8},    {-5, 3, 2, -8},         {5, -3, 2, -8},
      {5, 3, -2, -8},  {7, 1, 3, 2},           {0, 9, 4, 0},
      {1, 1, 0, -1},   {2147483647, 2, 1, -1}, {2147483647, 2, 2, 2147483647},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.expected)
        << c.number << " * " << c.numerator << " / " << c.denominator;
  }
}

TEST(DialogUnits, ScaleByAQuarterAndAnEighthOfTheBaseUnits) {
  const DialogBaseUnits base{6, 13};
  // x units are multiplied by base.x/4 and y units by base.y/8. Example: 24 × 6 / 4 = 36, 12 × 13
  // / 8 = 19.5 rounds to 20, 330 × 6 / 4 = 495 and 8 × 13 / 8 = 13.
  EXPECT_EQ(DialogUnitsToPixels(QRect(24, 12, 330, 8), base), QRect(36, 20, 495, 13));
  // 186 × 13 / 8 = 302.25 rounds down to 302.
  EXPECT_EQ(DialogUnitsToPixels(QSize(376, 186), base), QSize(564, 302));
}

TEST(DialogTemplate, EveryDialogTemplateLoads) {
  // Each shipped template must load under its own ID with the shared caption and at least one
  // control.
  for (int id : {102, 142, 169, 186, 187}) {
    DialogTemplate dialogTemplate;
    QString error;
    EXPECT_TRUE(LoadDialogTemplate(id, &dialogTemplate, &error))
        << id << ": " << error.toStdString();
    EXPECT_EQ(dialogTemplate.id, id);
    EXPECT_EQ(dialogTemplate.caption, "Lumaflash");
    EXPECT_FALSE(dialogTemplate.controls.empty());
  }
  DialogTemplate missing;
  QString error;
  // An unknown ID must fail with an error message rather than silently.
  EXPECT_FALSE(LoadDialogTemplate(4242, &missing, &error));
  EXPECT_FALSE(error.isEmpty());
}

TEST(DialogTemplate, RefusesMalformedTemplates) {
  // A valid dialog header, reused by with() so that each of those cases is bad only in its
  // controls.
  const char* const head =
      R"("id": 7, "caption": "Lumaflash", "size": [100, 50], "font": {"face": "F", "points": 8})";
  auto with = [&](const char* controls) {
    return QByteArray("{") + head + R"(, "controls": [)" + controls + "]}";
  };
  // In order, the cases are: not JSON, not an object, no id, zero width, zero font points,
  // negative height, unknown kind, a three-number rect, an out-of-range coordinate, a fractional
  // coordinate, an unknown style, control id 0, an icon without an image, an icon with image 0,
  // non-string text, and two controls sharing an id.
  const QByteArray cases[] = {
      "not json",
      "[]",
      R"({"caption": "Lumaflash", "size": [1, 1], "font": {"face": "F", "points": 8}})",
      R"({"id": 7, "caption": "x", "size": [0, 10], "font": {"face": "F", "points": 8}})",
      R"({"id": 7, "caption": "x", "size": [10, 10], "font": {"face": "F", "points": 0}})",
      R"({"id": 7, "caption": "x", "size": [10, -1], "font": {"face": "F", "points": 8}})",
      with(R"({"id": 1, "kind": "slider", "rect": [0, 0, 1, 1]})"),
      with(R"({"id": 1, "kind": "static", "rect": [0, 0, 1]})"),
      with(R"({"id": 1, "kind": "static", "rect": [0, 0, 1, 40000]})"),
      with(R"({"id": 1, "kind": "static", "rect": [0, 0, 1, 1.5]})"),
      with(R"({"id": 1, "kind": "static", "rect": [0, 0, 1, 1], "style": ["blink"]})"),
      with(R"({"id": 0, "kind": "static", "rect": [0, 0, 1, 1]})"),
      with(R"({"id": 1, "kind": "icon", "rect": [0, 0, 1, 1]})"),
      with(R"({"id": 1, "kind": "icon", "image": 0, "rect": [0, 0, 1, 1]})"),
      with(R"({"id": 1, "kind": "static", "rect": [0, 0, 1, 1], "text": 5})"),
      with(R"({"id": 3, "kind": "static", "rect": [0, 0, 1, 1]},
              {"id": 3, "kind": "button", "rect": [0, 0, 1, 1]})"),
  };
  for (const QByteArray& json : cases) {
    DialogTemplate out;
    QString error;
    EXPECT_FALSE(ParseDialogTemplate(json, &out, &error)) << json.toStdString();
    EXPECT_FALSE(error.isEmpty()) << json.toStdString();
    // A refused template must leave no controls behind in the output.
    EXPECT_TRUE(out.controls.empty());
  }
  DialogTemplate good;
  QString error;
  ASSERT_TRUE(ParseDialogTemplate(
      with(R"({"id": 3, "kind": "edit", "rect": [1, 2, 3, 4], "style": ["readonly", "border"]})"),
      &good, &error))
      << error.toStdString();
  ASSERT_EQ(good.controls.size(), 1u);
  EXPECT_EQ(good.controls[0].rect, QRect(1, 2, 3, 4));
  // Style names map to flags that are ORed together.
  EXPECT_EQ(good.controls[0].style, unsigned{kStyleReadOnly | kStyleBorder});
}

// The controls are placed in pixels from the font's base units, named by their IDs and of
// the kind the template gives.
TEST(DialogBuilder, PlacesControlsFromTheDialogFont) {
  CPreWarningDlg dialog;
  ASSERT_TRUE(dialog.OpenModal());
  const DialogBaseUnits base = BaseUnitsOf(dialog.font());
  ASSERT_GT(base.x, 0);
  ASSERT_GT(base.y, 0);
  // The dialog's size comes from the template's 376×186 dialog units scaled by the dialog font's
  // base units.
  EXPECT_EQ(dialog.size(), DialogUnitsToPixels(QSize(376, 186), base));
  EXPECT_EQ(dialog.windowTitle(), "Lumaflash");
  ASSERT_NE(dialog.Control<QLabel>(1041), nullptr);
  ASSERT_NE(dialog.Control<QPlainTextEdit>(1040), nullptr);
  ASSERT_NE(dialog.Control<QPushButton>(1017), nullptr);
  // Each geometry is compared against the same conversion, so the test holds for whatever font the
  // environment supplies.
  EXPECT_EQ(dialog.Control(1041)->geometry(), DialogUnitsToPixels(QRect(24, 12, 330, 8), base));
  EXPECT_EQ(dialog.Control(1040)->geometry(), DialogUnitsToPixels(QRect(24, 30, 330, 120), base));
  EXPECT_EQ(dialog.Control(1018)->geometry(), DialogUnitsToPixels(QRect(312, 162, 50, 18), base));
  // Control<T> yields null when the control exists but is not a T.
  EXPECT_EQ(dialog.Control<QCheckBox>(1040), nullptr);
  dialog.EndDialog(CTemplateDialog::kIdCancel);
}

// A drop-down list's rectangle holds the field and the list dropped below it.
TEST(DialogBuilder, DropDownListKeepsItsFieldHeightAndDropsTheRest) {
  sim::EmulatedBus bus;
  // Installed before the dialog is built, because the selection dialog looks up monitors on the
  // installed bus.
  hid::InstallHidBus(&bus);
  // A monitor is connected, so no hint of what to check moves the list down.
  auto monitor = bus.AddMonitor();
  CSelectMonitorUserDlg dialog;
  ASSERT_TRUE(dialog.OpenModal());
  const DialogBaseUnits base = BaseUnitsOf(dialog.font());
  // The template rectangle covers the field plus its dropped list, so the combo box keeps its
  // top-left and width but must be shorter than the rectangle.
  const QRect rect = DialogUnitsToPixels(QRect(7, 26, 137, 78), base);
  auto* list = dialog.Control<QComboBox>(1016);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->geometry().topLeft(), rect.topLeft());
  EXPECT_EQ(list->width(), rect.width());
  EXPECT_LT(list->height(), rect.height());
  EXPECT_LE(list->geometry().bottom(), dialog.Control(1017)->geometry().top())
      << "the field stays clear of the buttons below it";
  EXPECT_GE(list->maxVisibleItems(), 4);
  EXPECT_FALSE(list->isEditable());
  dialog.EndDialog(CTemplateDialog::kIdCancel);
  hid::InstallHidBus(nullptr);
}

TEST(WindowPlacement, CentredAndOneThirdDown) {
  struct Case {
    QRect area;
    QSize window;
    QPoint expected;
  };
  // x = left + (area width − window width) / 2 and y = top + (area height − window height) / 3,
  // with integer division. Example: 30 + (601 − 90) / 3 = 30 + 170 = 200, and (600 − 700) / 3 =
  // −33 because the division truncates toward zero.
  const Case cases[] = {
      {{0, 0, 800, 600}, {200, 90}, {300, 170}},
      {{10, 30, 801, 601}, {200, 90}, {310, 200}},   // 300.5 and 170.33 truncate
      {{0, 0, 800, 600}, {1000, 700}, {-100, -33}},  // larger than the area: toward zero
  };
  for (const Case& c : cases)
    EXPECT_EQ(PlaceOneThirdDown(c.area, c.window), c.expected) << c.area.width();
}

}  // namespace
}  // namespace lf
