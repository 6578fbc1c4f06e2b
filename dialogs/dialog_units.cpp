#include "dialogs/dialog_units.h"

#include <QFontMetrics>
#include <limits>

namespace lf {

int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0)
    return -1;
  const std::int64_t product = static_cast<std::int64_t>(number) * numerator;
  const bool negative = (product < 0) != (denominator < 0);
  const std::int64_t magnitude = product < 0 ? -product : product;
  const std::int64_t divisor = denominator < 0 ? -static_cast<std::int64_t>(denominator)
                                               : static_cast<std::int64_t>(denominator);
  const std::int64_t quotient = (magnitude + divisor / 2) / divisor;
  const std::int64_t result = negative ? -quotient : quotient;
  if (result > std::numeric_limits<int>::max() || result < std::numeric_limits<int>::min()) {
    return -1;
  }
  return static_cast<int>(result);
}

DialogBaseUnits BaseUnitsOf(const QFont& font) {
  // The average character width is measured over the 52 Latin letters, rounded to whole
  // pixels: a font's own average can count wide CJK characters and would stretch every
  // dialog to twice its width.
  const QFontMetrics metrics(font);
  const int letters =
      metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  return {(letters / 26 + 1) / 2, metrics.height()};
}

QRect DialogUnitsToPixels(const QRect& units, DialogBaseUnits base) {
  return QRect(MulDiv(units.x(), base.x, 4), MulDiv(units.y(), base.y, 8),
               MulDiv(units.width(), base.x, 4), MulDiv(units.height(), base.y, 8));
}

QSize DialogUnitsToPixels(const QSize& units, DialogBaseUnits base) {
  return QSize(MulDiv(units.width(), base.x, 4), MulDiv(units.height(), base.y, 8));
}

}  // namespace lf
