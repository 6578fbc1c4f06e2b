#include "dialogs/dialog_font.h"

#include <QStringList>

namespace lf {

QFont DialogFont(const TemplateFont& templateFont, TextLanguage language) {
  // Japanese texts take the CJK face first so that kana, kanji and full-width punctuation
  // come from one font; both lists fall back on the other face.
  const QStringList families = language == TextLanguage::kJapanese
                                   ? QStringList{"Noto Sans CJK JP", "DejaVu Sans"}
                                   : QStringList{"DejaVu Sans", "Noto Sans CJK JP"};
  QFont font;
  font.setFamilies(families);
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(templateFont.points);
  return font;
}

}  // namespace lf
