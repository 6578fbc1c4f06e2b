// CBitmapButton: a push button drawn as a picture, one of four by its state (normal,
// pressed, focused, disabled). CBitmapButtonSub adds the hover picture.
#pragma once

#include <QAbstractButton>
#include <QPixmap>
#include <QString>

namespace lf {

enum class ButtonImage { kNormal, kSelected, kFocused, kDisabled, kHover, kNone };

struct ButtonDrawState {
  bool enabled = true;
  bool pressed = false;
  bool focused = false;
  bool hovering = false;
};

struct ButtonImages {
  bool selected = false;
  bool focused = false;
  bool disabled = false;
  bool hover = false;
};

// The picture a bitmap button draws: while hovering and not pressed the hover image (or
// nothing when there is none); otherwise the disabled, pressed or focused image by state,
// where that image exists, else the normal one.
ButtonImage ChooseButtonImage(const ButtonDrawState& state, const ButtonImages& loaded);

class CBitmapButton : public QAbstractButton {
 public:
  explicit CBitmapButton(QWidget* parent = nullptr);

  // Loads the four state images; only the normal one is required. False when an image
  // named cannot be loaded (the button keeps no image from this call then).
  bool LoadBitmaps(const QString& normal, const QString& selected = {}, const QString& focused = {},
                   const QString& disabled = {});

  QSize sizeHint() const override;

 protected:
  virtual ButtonDrawState DrawState() const;
  virtual const QPixmap* HoverImage() const { return nullptr; }
  void paintEvent(QPaintEvent* event) override;

 private:
  const QPixmap* ImageFor(ButtonImage choice) const;

  QPixmap normal_;
  QPixmap selected_;
  QPixmap focused_;
  QPixmap disabled_;
};

}  // namespace lf
