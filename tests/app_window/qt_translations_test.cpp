// Qt's own texts follow the program's language: under Japanese the file dialog's buttons
// come from Qt's installed Japanese translation; English needs no translation.
#include "app/qt_translations.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QRegularExpression>

#include "tests/dialogs/qt_test_env.h"

namespace lf {
namespace {

// The texts of the file dialog's Open and Cancel buttons.
QStringList FileDialogButtons() {
  QFileDialog dialog;
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  auto* buttons = dialog.findChild<QDialogButtonBox*>("buttonBox");
  if (buttons == nullptr) {
    return {};
  }
  return {buttons->button(QDialogButtonBox::Open)->text(),
          buttons->button(QDialogButtonBox::Cancel)->text()};
}

TEST(QtTranslationsTest, FileDialogButtonsAreInTheProgramsLanguage) {
  EXPECT_EQ(LoadQtTranslations(TextLanguage::kEnglish), nullptr);
  const QStringList english = FileDialogButtons();
  ASSERT_EQ(english.size(), 2);

  const std::unique_ptr<QTranslator> japanese = LoadQtTranslations(TextLanguage::kJapanese);
  ASSERT_NE(japanese, nullptr) << "no Japanese translation of Qt in "
                               << QtTranslationsFolder().toStdString();
  ASSERT_TRUE(QApplication::installTranslator(japanese.get()));
  const QStringList translated = FileDialogButtons();
  QApplication::removeTranslator(japanese.get());

  const QRegularExpression kana("[\\x{3040}-\\x{30FF}\\x{4E00}-\\x{9FFF}]");
  ASSERT_EQ(translated.size(), 2);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(english[i].toStdString());
    EXPECT_NE(translated[i], english[i]);
    EXPECT_TRUE(translated[i].contains(kana)) << translated[i].toStdString();
  }
}

}  // namespace
}  // namespace lf
