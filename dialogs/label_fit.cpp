#include "dialogs/label_fit.h"

#include <QFontMetrics>
#include <QLabel>

namespace lf {

namespace {

int LayoutFlags(const QLabel& label) {
  return static_cast<int>(label.alignment()) | (label.wordWrap() ? Qt::TextWordWrap : 0);
}

bool TextFits(const QLabel& label, const QFont& font) {
  const QRect box = label.contentsRect();
  const QRect needed = QFontMetrics(font).boundingRect(box, LayoutFlags(label), label.text());
  return needed.width() <= box.width() && needed.height() <= box.height();
}

}  // namespace

bool LabelTextFits(const QLabel& label) {
  return TextFits(label, label.font());
}

void FitLabelText(QLabel* label) {
  QFont font = label->parentWidget() ? label->parentWidget()->font() : label->font();
  const int smallest = font.pointSize() * 7 / 10;
  while (!TextFits(*label, font) && font.pointSize() > smallest) {
    font.setPointSize(font.pointSize() - 1);
  }
  label->setFont(font);
}

}  // namespace lf
