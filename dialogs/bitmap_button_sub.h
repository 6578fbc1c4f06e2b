// CBitmapButtonSub: the bitmap button that shows a fifth picture, the hover image, while
// the mouse pointer rests on it. Pressing wins over hovering; without a hover image a
// hovering button draws nothing and keeps its previous picture.
#pragma once

#include <QBasicTimer>

#include "dialogs/bitmap_button.h"

namespace lf {

class CBitmapButtonSub : public CBitmapButton {
 public:
  // How long the pointer has to rest before the button counts as hovered.
  static constexpr int kHoverTimeMs = 1;

  explicit CBitmapButtonSub(QWidget* parent = nullptr);

  // Replaces the hover image; false (and no hover image) when it cannot be loaded.
  bool LoadHoverBitmap(const QString& name);
  bool IsHovering() const { return hovering_; }

 protected:
  ButtonDrawState DrawState() const override;
  const QPixmap* HoverImage() const override { return &hover_; }
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  QPixmap hover_;
  QBasicTimer restTimer_;
  bool hovering_ = false;
};

}  // namespace lf
