// Qt's own texts (the file dialog, the standard buttons of message boxes) in the language
// the program's own texts are shown in, from the translations installed with Qt.
#pragma once

#include <QString>
#include <QTranslator>
#include <memory>

#include "text/text_catalogue.h"

namespace lf {

// Qt's translation for the text language, loaded and ready to install; null for English,
// which needs none, and when the translation is not installed (Qt's texts then stay in
// English).
std::unique_ptr<QTranslator> LoadQtTranslations(TextLanguage language);

// The folder the translations are loaded from.
QString QtTranslationsFolder();

}  // namespace lf
