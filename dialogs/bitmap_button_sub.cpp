/*
 * Adds a timed hover to the bitmap button. Mouse tracking delivers moves even with no button
 * pressed, each move restarts the rest timer, its expiry sets hovering_ and repaints, and leaving
 * the widget clears it. DrawState passes hovering_ on to the base class's choice of picture.
 */
#include "dialogs/bitmap_button_sub.h"

#include <QMouseEvent>
#include <QTimerEvent>

namespace lf {

CBitmapButtonSub::CBitmapButtonSub(QWidget* parent) : CBitmapButton(parent) {
  setMouseTracking(true);
}

bool CBitmapButtonSub::LoadHoverBitmap(const QString& name) {
  QPixmap image;
  const bool loaded = image.load(name);
  hover_ = loaded ? image : QPixmap();
  update();
  return loaded;
}

ButtonDrawState CBitmapButtonSub::DrawState() const {
  ButtonDrawState state = CBitmapButton::DrawState();
  state.hovering = hovering_;
  return state;
}

void CBitmapButtonSub::mouseMoveEvent(QMouseEvent* event) {
  // Every movement renews the wait; the hover comes once the pointer rests.
  restTimer_.start(kHoverTimeMs, this);
  CBitmapButton::mouseMoveEvent(event);
}

void CBitmapButtonSub::timerEvent(QTimerEvent* event) {
  if (event->timerId() != restTimer_.timerId()) {
    CBitmapButton::timerEvent(event);
    return;
  }
  // QBasicTimer repeats, so it is stopped after its first expiry.
  restTimer_.stop();
  hovering_ = true;
  update();
}

void CBitmapButtonSub::leaveEvent(QEvent* event) {
  restTimer_.stop();
  hovering_ = false;
  update();
  CBitmapButton::leaveEvent(event);
}

}  // namespace lf
