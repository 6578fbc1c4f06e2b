#include "dialogs/label_fit.h"

#include <QFontMetrics>
#include <QLabel>
#include <QVariant>

namespace lf {

namespace {

// The label's font before fitting, and the font the last fitting gave it.
constexpr char kOwnFont[] = "lf_ownFont";
constexpr char kFittedFont[] = "lf_fittedFont";

int LayoutFlags(const QLabel& label) {
  return static_cast<int>(label.alignment()) | (label.wordWrap() ? Qt::TextWordWrap : 0);
}

bool TextFits(const QLabel& label, const QFont& font) {
  const QRect box = label.contentsRect();
  const QRect needed = QFontMetrics(font).boundingRect(box, LayoutFlags(label), label.text());
  return needed.width() <= box.width() && needed.height() <= box.height();
}

// A font is given in points or in pixels; its size in whichever unit it uses.
int SizeOf(const QFont& font) {
  return font.pointSize() > 0 ? font.pointSize() : font.pixelSize();
}

void Resize(QFont* font, int size) {
  if (font->pointSize() > 0) {
    font->setPointSize(size);
  } else {
    font->setPixelSize(size);
  }
}

// The font fitting starts from: the label's own, unless the label still has the font an
// earlier fitting gave it, in which case the one that fitting started from.
QFont OwnFont(const QLabel& label) {
  const QVariant fitted = label.property(kFittedFont);
  if (fitted.isValid() && fitted.value<QFont>() == label.font()) {
    return label.property(kOwnFont).value<QFont>();
  }
  return label.font();
}

}  // namespace

bool LabelTextFits(const QLabel& label) {
  return TextFits(label, label.font());
}

void FitLabelText(QLabel* label) {
  const QFont own = OwnFont(*label);
  QFont font = own;
  const int smallest = SizeOf(own) * 7 / 10;
  while (!TextFits(*label, font) && SizeOf(font) > smallest) {
    Resize(&font, SizeOf(font) - 1);
  }
  label->setFont(font);
  label->setProperty(kOwnFont, own);
  label->setProperty(kFittedFont, label->font());
}

}  // namespace lf
