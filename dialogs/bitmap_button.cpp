/*
 * Draws a push button as one of its loaded pictures. paintEvent collects which optional pictures
 * exist and the current state from DrawState, ChooseButtonImage picks a picture kind from them,
 * and ImageFor turns that kind into a pixmap. DrawState and HoverImage are virtual so that a
 * subclass can report hovering and supply a hover picture; the base reports neither, so on its own
 * it never picks kHover.
 */
#include "dialogs/bitmap_button.h"

#include <QPainter>

namespace lf {

ButtonImage ChooseButtonImage(const ButtonDrawState& state, const ButtonImages& loaded) {
  // Hovering is tested first, so a hovered button shows its hover picture even when disabled.
  // Example: enabled, not pressed, hovering, with no hover picture gives kNone, and paintEvent
  // then draws nothing.
  if (state.hovering && !state.pressed) {
    return loaded.hover ? ButtonImage::kHover : ButtonImage::kNone;
  }
  if (!state.enabled && loaded.disabled)
    return ButtonImage::kDisabled;
  if (state.pressed && loaded.selected)
    return ButtonImage::kSelected;
  if (state.focused && loaded.focused)
    return ButtonImage::kFocused;
  return ButtonImage::kNormal;
}

CBitmapButton::CBitmapButton(QWidget* parent) : QAbstractButton(parent) {
  // The pictures cover the whole button; what is not drawn keeps its previous picture.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
}

bool CBitmapButton::LoadBitmaps(const QString& normal, const QString& selected,
                                const QString& focused, const QString& disabled) {
  // The pictures load into locals and reach the members only after every load and the normal-image
  // test pass.
  QPixmap images[4];
  const QString* names[4] = {&normal, &selected, &focused, &disabled};
  for (int i = 0; i < 4; ++i) {
    if (!names[i]->isEmpty() && !images[i].load(*names[i]))
      return false;
  }
  if (images[0].isNull())
    return false;
  normal_ = images[0];
  selected_ = images[1];
  focused_ = images[2];
  disabled_ = images[3];
  update();
  return true;
}

QSize CBitmapButton::sizeHint() const {
  // 50 by 50 pixels only until a normal picture is loaded.
  return normal_.isNull() ? QSize(50, 50) : normal_.size();
}

ButtonDrawState CBitmapButton::DrawState() const {
  return {isEnabled(), isDown(), hasFocus(), false};
}

const QPixmap* CBitmapButton::ImageFor(ButtonImage choice) const {
  switch (choice) {
    case ButtonImage::kNormal:
      return &normal_;
    case ButtonImage::kSelected:
      return &selected_;
    case ButtonImage::kFocused:
      return &focused_;
    case ButtonImage::kDisabled:
      return &disabled_;
    case ButtonImage::kHover:
      return HoverImage();
    case ButtonImage::kNone:
      break;
  }
  return nullptr;
}

void CBitmapButton::paintEvent(QPaintEvent*) {
  const QPixmap* hover = HoverImage();
  const ButtonImages loaded{!selected_.isNull(), !focused_.isNull(), !disabled_.isNull(),
                            hover != nullptr && !hover->isNull()};
  const QPixmap* image = ImageFor(ChooseButtonImage(DrawState(), loaded));
  if (image == nullptr || image->isNull())
    return;
  // A block of the button's size from the picture's top-left corner, copied as it is.
  QPainter painter(this);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawPixmap(QPoint(0, 0), *image, QRect(QPoint(0, 0), size()));
}

}  // namespace lf
