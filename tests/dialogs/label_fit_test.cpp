// Fitting a text into its label starts from the label's own font: a label given a face and
// size of its own (the main window's monitor label) keeps them when its text is set, and
// only gets smaller, in its own face, when the text needs more room; a shorter text later
// gives it its own size back. Labels that inherit the dialog font fit from that font.
#include "dialogs/label_fit.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <string>
#include <vector>

#include "dialogs/template_dialog.h"
#include "tests/dialogs/qt_test_env.h"

namespace lf {
namespace {

// The main window's template: 1010 is a wide one-line label, 1037 a small word-wrapped one.
constexpr int kTemplate = 102;
constexpr int kWideLabel = 1010;
constexpr int kSmallLabel = 1037;
constexpr char kShort[] = "KT";

QFont SerifPixels(int pixels) {
  QFont font;
  font.setFamilies({"DejaVu Serif", "Noto Serif CJK JP"});
  font.setStyleHint(QFont::Serif);
  font.setPixelSize(pixels);
  return font;
}

int SizeOf(const QFont& font) {
  return font.pointSize() > 0 ? font.pointSize() : font.pixelSize();
}

// The shortest run of W that no longer fits the label in the font it has now; one letter
// less fits, so it fits again a few steps smaller.
std::string JustTooLong(const QLabel& label) {
  QLabel probe;
  probe.setFont(label.font());
  probe.setAlignment(label.alignment());
  probe.setWordWrap(label.wordWrap());
  probe.resize(label.size());
  std::string text;
  do {
    text += 'W';
    probe.setText(QString::fromStdString(text));
  } while (LabelTextFits(probe));
  return text;
}

class LabelFitTest : public ::testing::Test {
 protected:
  void TearDown() override { dialog_.EndDialog(CTemplateDialog::kIdCancel); }

  CTemplateDialog dialog_{kTemplate};
};

TEST_F(LabelFitTest, TextsAreFittedFromTheLabelsOwnFont) {
  enum Text { kFits, kTooLong };
  const struct Case {
    const char* what;
    int label;
    bool ownFont;
    std::vector<Text> texts;
  } cases[] = {
      {"own face, text fits", kWideLabel, true, {kFits}},
      {"own face, text too long", kWideLabel, true, {kTooLong}},
      {"own face, too long then fits", kWideLabel, true, {kTooLong, kFits}},
      {"own face, too long twice", kWideLabel, true, {kTooLong, kTooLong}},
      {"dialog font, text fits", kSmallLabel, false, {kFits}},
      {"dialog font, too long then fits", kSmallLabel, false, {kTooLong, kFits}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(dialog_.OpenModal());
    auto* label = dialog_.Control<QLabel>(c.label);
    ASSERT_NE(label, nullptr);
    if (c.ownFont) {
      label->setFont(SerifPixels(18));
    }
    const QFont own = label->font();
    const std::string tooLong = JustTooLong(*label);
    for (Text text : c.texts) {
      dialog_.SetControlText(c.label, text == kFits ? kShort : tooLong);
    }
    const QFont font = label->font();
    EXPECT_EQ(font.family().toStdString(), own.family().toStdString());
    EXPECT_EQ(font.pixelSize() > 0, own.pixelSize() > 0) << "the size keeps its unit";
    EXPECT_TRUE(LabelTextFits(*label)) << label->text().toStdString();
    if (c.texts.back() == kFits) {
      EXPECT_TRUE(font == own) << font.toString().toStdString() << " in place of "
                               << own.toString().toStdString();
    } else {
      EXPECT_LT(SizeOf(font), SizeOf(own));
      EXPECT_GE(SizeOf(font), SizeOf(own) * 7 / 10);
    }
    dialog_.EndDialog(CTemplateDialog::kIdCancel);
  }
}

// A font the label is given after its text was fitted is its own font from then on.
TEST_F(LabelFitTest, AFontGivenAfterFittingIsTheLabelsOwn) {
  ASSERT_TRUE(dialog_.OpenModal());
  auto* label = dialog_.Control<QLabel>(kWideLabel);
  dialog_.SetControlText(kWideLabel, JustTooLong(*label));
  label->setFont(SerifPixels(20));
  const QFont given = label->font();
  dialog_.SetControlText(kWideLabel, kShort);
  EXPECT_TRUE(label->font() == given) << label->font().toString().toStdString();
}

}  // namespace
}  // namespace lf
