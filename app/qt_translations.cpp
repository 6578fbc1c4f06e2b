/*
 * Loads Qt's own Japanese translation for Japanese text; every other language gets no translator.
 */
#include "app/qt_translations.h"

#include <QLibraryInfo>
#include <QLocale>

namespace lf {

QString QtTranslationsFolder() {
  return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

std::unique_ptr<QTranslator> LoadQtTranslations(TextLanguage language) {
  if (language != TextLanguage::kJapanese) {
    return nullptr;
  }
  auto translator = std::make_unique<QTranslator>();
  // QTranslator builds the file name from "qt", "_" and the locale, trying shorter forms such as
  // qt_ja after qt_ja_JP.
  if (!translator->load(QLocale(QLocale::Japanese, QLocale::Japan), "qt", "_",
                        QtTranslationsFolder())) {
    return nullptr;
  }
  return translator;
}

}  // namespace lf
