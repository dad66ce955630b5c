#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include <memory>

#include "elements/imaging/image.h"
#include "platform/desktop/surface.h"
#include "tests/support/dispatch_scope.h"

namespace image_test {

TBitmap Solid(int w, int h, uint32_t color) {
  TBitmap b(w, h);
  b.FillRect(b.Bounds(), color);
  return b;
}

struct Clicks {
  int n = 0;
  void Count(TData&) { ++n; }
};

class PictureBox : public testing::Test {
 protected:
  PictureBox() : parent(std::make_unique<QWidget>()) { parent->resize(100, 100); }

  TQVImage& Make(int w, int h) {
    box = std::make_unique<TQVImage>(parent.get());
    box->Width = w;
    box->Height = h;
    box->Color = 0x0000FF;  // red background
    return *box;
  }
  uint32_t At(int x, int y) { return WindowPixel(box->WindowHandle(), x, y); }

  // Members are destroyed in reverse order: the box first, then the parent whose raw pointer it
  // was given, and this scope last.
  DispatchScope dispatch;
  std::unique_ptr<QWidget> parent;
  std::unique_ptr<TQVImage> box;
};

TEST_F(PictureBox, OneToOneLeavesTheUncoveredAreaInTheBackgroundColour) {
  TQVImage& image = Make(10, 8);
  image.Init();
  EXPECT_EQ(At(5, 5), 0x0000FFu) << "no picture: all background";

  TBitmap picture = Solid(4, 3, 0x00FF00);
  TData v;
  MakeBitmap(v, &picture);
  image.Load(v);
  EXPECT_EQ(At(0, 0), 0x00FF00u);
  // The last covered pixel of a 4 x 3 picture; x = 4 and y = 3 are the first ones outside.
  EXPECT_EQ(At(3, 2), 0x00FF00u);
  EXPECT_EQ(At(4, 0), 0x0000FFu) << "right of the picture";
  EXPECT_EQ(At(0, 3), 0x0000FFu) << "below the picture";
  EXPECT_EQ(At(9, 7), 0x0000FFu);
  EXPECT_EQ(image.Control()->size(), QSize(10, 8)) << "AutoSize off";

  picture.FillRect(picture.Bounds(), 0);  // the box keeps its own copy
  EXPECT_EQ(At(0, 0), 0x00FF00u);
}

TEST_F(PictureBox, StretchAndAutoSize) {
  TQVImage& image = Make(8, 8);
  image.Stretch = true;
  image.Init();
  TBitmap picture = Solid(2, 2, 0x123456);
  TData v;
  MakeBitmap(v, &picture);
  image.Load(v);
  EXPECT_EQ(At(7, 7), 0x123456u) << "stretched over the whole box";

  // Make replaces the fixture's box, which destroys the first one, so `image` dangles from here
  // on.
  TQVImage& sized = Make(8, 8);
  sized.AutoSize = true;
  sized.Init();
  TBitmap empty;
  MakeBitmap(v, &empty);
  sized.Load(v);
  EXPECT_EQ(sized.Control()->size(), QSize(8, 8)) << "an empty picture leaves the size alone";
  EXPECT_EQ(At(1, 1), 0x0000FFu);
  MakeBitmap(v, &picture);
  sized.Load(v);
  EXPECT_EQ(sized.Control()->size(), QSize(2, 2));
}

TEST_F(PictureBox, DrawingsByHandleStayUntilThePictureChanges) {
  TQVImage& image = Make(10, 10);
  image.Init();
  parent->show();
  ASSERT_TRUE(WithSurface(image.WindowHandle(),
                          [](TBitmap& s) { s.FillRect(MakeRect(2, 2, 4, 4), 0xABCDEF); }));
  image.Control()->repaint();
  EXPECT_EQ(At(3, 3), 0xABCDEFu);

  TData nothing = IntegerValue(1);
  image.Load(nothing);  // no bitmap: nothing happens
  EXPECT_EQ(At(3, 3), 0xABCDEFu);
}

TEST_F(PictureBox, ClickFiresEmpty) {
  TQVImage& image = Make(10, 10);
  image.Init();
  parent->show();
  Clicks clicks;
  Connect<&Clicks::Count>(image.OnClick, &clicks);
  QTest::mouseClick(image.Control(), Qt::LeftButton, {}, QPoint(3, 3));
  // Count ignores its argument, so this proves one firing for a press and release, not what value
  // came with it.
  EXPECT_EQ(clicks.n, 1);
}

}  // namespace image_test
