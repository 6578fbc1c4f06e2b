// Dialog units to pixels, the way dialog templates are laid out: the horizontal base is
// the dialog font's average character width (over the Latin letters) and the vertical
// base its height; a
// horizontal unit is a quarter of the first, a vertical unit an eighth of the second.
#pragma once

#include <QFont>
#include <QRect>
#include <QSize>
#include <cstdint>

namespace lf {

struct DialogBaseUnits {
  int x = 0;
  int y = 0;
};

// number * numerator / denominator, rounded half away from zero; -1 when denominator is
// 0 or the result does not fit an int.
int MulDiv(int number, int numerator, int denominator);

DialogBaseUnits BaseUnitsOf(const QFont& font);

QRect DialogUnitsToPixels(const QRect& units, DialogBaseUnits base);
QSize DialogUnitsToPixels(const QSize& units, DialogBaseUnits base);

}  // namespace lf
