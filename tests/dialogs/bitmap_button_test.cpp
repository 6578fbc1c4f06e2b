/*
 * Tests for the bitmap button. A table of cases checks ChooseButtonImage, which picks the image to
 * draw from the draw state and the images loaded. A fixture then compares the pixels a
 * CBitmapButtonSub actually draws with the source pictures while the pointer rests on it, while it
 * is pressed or disabled, and after the pointer leaves. Hover is simulated by sending mouse-move
 * and leave events straight to the button.
 */
#include <gtest/gtest.h>

#include <QMouseEvent>

#include "dialogs/bitmap_button_sub.h"
#include "tests/dialogs/qt_test_env.h"

namespace lf {
namespace {

TEST(ChooseButtonImage, HoverShowsUnlessPressed) {
  using enum ButtonImage;
  struct Case {
    ButtonDrawState state;  // enabled, pressed, focused, hovering
    ButtonImages loaded;    // selected, focused, disabled, hover
    ButtonImage expected;
  };
  const ButtonImages all{true, true, true, true};
  // The cases require that pressing beats hover and that hover beats focus and disabled. A wanted
  // image that is not loaded falls back: hover without a hover image gives kNone, pressed without
  // a selected image gives kNormal, and disabled without a disabled image but focused gives
  // kFocused.
  const Case cases[] = {
      {{true, false, false, false}, all, kNormal},
      {{true, true, false, false}, all, kSelected},
      {{true, false, true, false}, all, kFocused},
      {{false, false, false, false}, all, kDisabled},
      {{true, false, false, true}, all, kHover},
      {{true, false, true, true}, all, kHover},
      {{true, true, false, true}, all, kSelected},  // pressing wins over hover
      {{false, false, false, true}, all, kHover},   // hover regardless of enabled
      {{true, false, false, true}, {true, true, true, false}, kNone},  // nothing to draw
      {{true, true, false, false}, {false, true, true, true}, kNormal},
      {{false, false, true, false}, {true, true, false, true}, kFocused},
  };
  int n = 0;
  for (const Case& c : cases)
    EXPECT_EQ(ChooseButtonImage(c.state, c.loaded), c.expected) << n++;
}

// Both the grab and the file are converted to RGB32, so the pixels compare equal regardless of
// source format; the pixels are gathered row by row.
std::vector<QRgb> Pixels(const QImage& picture) {
  const QImage image = picture.convertToFormat(QImage::Format_RGB32);
  std::vector<QRgb> pixels;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x)
      pixels.push_back(image.pixel(x, y));
  }
  return pixels;
}

// The picture as drawn pixels, to compare with what the button drew.
std::vector<QRgb> Picture(const QString& name) {
  return Pixels(QImage(name));
}

class HoverButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tests below expect 185 while hovering, 182 at rest, 180 while pressed and 135 when
    // disabled and not hovered.
    ASSERT_TRUE(button_.LoadHoverBitmap(":/bitmaps/185.png"));
    ASSERT_TRUE(button_.LoadBitmaps(":/bitmaps/182.png", ":/bitmaps/180.png", ":/bitmaps/181.png",
                                    ":/bitmaps/135.png"));
    // Drawn compares every pixel of the grab with the whole picture, so the button's size has to
    // match the picture's.
    button_.setGeometry(10, 10, 50, 50);
    // Kept out of the focus, which the window hands out whenever it becomes active, so
    // that the normal picture is the one expected at rest.
    button_.setFocusPolicy(Qt::NoFocus);
    window_.resize(100, 100);
    window_.show();
  }

  std::vector<QRgb> Drawn() { return Pixels(button_.grab().toImage()); }

  void RestOnButton() {
    // The point (20, 20) lies inside the 50×50 button; the global position is derived from the
    // same local point.
    QMouseEvent move(QEvent::MouseMove, QPointF(20, 20), button_.mapToGlobal(QPointF(20, 20)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&button_, &move);
    // qWaitFor keeps processing events until the button reports hovering or 2 s pass, and the
    // assertion fails the test on timeout.
    ASSERT_TRUE(QTest::qWaitFor([this] { return button_.IsHovering(); }, 2000));
  }

  void Leave() {
    // A Leave event sent directly ends the hover without moving any real pointer.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&button_, &leave);
  }

  QWidget window_;
  CBitmapButtonSub button_{&window_};
};

TEST_F(HoverButtonTest, DrawsTheHoverPictureWhileThePointerRests) {
  EXPECT_EQ(Drawn(), Picture(":/bitmaps/182.png"));
  RestOnButton();
  EXPECT_EQ(Drawn(), Picture(":/bitmaps/185.png"));
  // setDown presses the button without any mouse event; the pressed picture must replace the hover
  // one and return when released.
  button_.setDown(true);
  EXPECT_EQ(Drawn(), Picture(":/bitmaps/180.png"));
  button_.setDown(false);
  EXPECT_EQ(Drawn(), Picture(":/bitmaps/185.png"));
  Leave();
  EXPECT_FALSE(button_.IsHovering());
  EXPECT_EQ(Drawn(), Picture(":/bitmaps/182.png"));
}

TEST_F(HoverButtonTest, DisabledWhileHoveringKeepsTheHoverPictureUntilLeft) {
  RestOnButton();
  // Disabling does not end the hover, matching the table's case where hover shows regardless of
  // enabled; only the Leave brings in the disabled picture.
  button_.setEnabled(false);
  EXPECT_EQ(Drawn(), Picture(":/bitmaps/185.png"));
  Leave();
  EXPECT_EQ(Drawn(), Picture(":/bitmaps/135.png"));
}

TEST(HoverButton, RefusesPicturesThatCannotBeLoaded) {
  CBitmapButtonSub button;
  EXPECT_FALSE(button.LoadHoverBitmap(":/bitmaps/none.png"));
  // One missing picture among several makes the whole load fail.
  EXPECT_FALSE(button.LoadBitmaps(":/bitmaps/182.png", ":/bitmaps/none.png"));
  // An empty name also fails, while a single valid picture is enough to load and sets the size
  // hint.
  EXPECT_FALSE(button.LoadBitmaps(""));
  EXPECT_TRUE(button.LoadBitmaps(":/bitmaps/182.png"));
  EXPECT_EQ(button.sizeHint(), QSize(50, 50));
}

}  // namespace
}  // namespace lf
