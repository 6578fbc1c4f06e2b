/*
 * Computes the main window's top-left corner inside the work area.
 */
#include "app/window_placement.h"

namespace lf {

QPoint PlaceOneThirdDown(const QRect& workArea, const QSize& window) {
  // For example, a 1920x1040 area at 0,0 and a 600x400 window give (660, 213).
  return {workArea.left() + (workArea.width() - window.width()) / 2,
          workArea.top() + (workArea.height() - window.height()) / 3};
}

}  // namespace lf
