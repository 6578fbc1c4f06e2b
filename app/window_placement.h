// Where the main window opens: centred horizontally in the screen's available area and one
// third of the way down it.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace lf {

// The top-left corner of a window of this size (frame included); the divisions truncate
// toward zero, so a window larger than the area starts above or left of it.
QPoint PlaceOneThirdDown(const QRect& workArea, const QSize& window);

}  // namespace lf
