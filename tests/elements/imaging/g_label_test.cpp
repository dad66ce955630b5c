// TqvGLabel: the rendered picture (background, shadow, text gradient and the
// recolouring of the drawn colour), AutoSize, SetText, hover and click.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QWidget>

#include <memory>
#include <vector>

#include "elements/imaging/g_label.h"
#include "engine/win/qt_convert.h"
#include "tests/elements/imaging/tag_label_style.h"
#include "tests/support/dispatch_scope.h"
#include "tests/support/probes.h"

namespace g_label_test {

constexpr uint32_t kBlack = 0;
constexpr uint32_t kGrey155 = 0x9B9B9B;

using probes::Answer;
using probes::Recorder;

// The two-vertex gradient rule: pixel i of n, per channel, truncated.
uint32_t Ramp(uint32_t from, uint32_t to, int64_t i, int64_t n) {
  uint32_t c = 0;
  for (int sh = 0; sh < 24; sh += 8) {
    const int64_t a = (from >> sh) & 0xFF, b = (to >> sh) & 0xFF;
    c |= uint32_t(a + (b - a) * i / n) << sh;
  }
  return c;
}

QFontMetrics TagMetrics() {
  return QFontMetrics(FontFromRec(MakeFontRec("Courier New", 20, fsBold, 0, 204)));
}

class GLabel : public testing::Test {
 protected:
  // A tag label (white unless said otherwise), antialiasing off, not yet
  // initialised so that a test can change settings first.
  TqvGLabel& Make(uint32_t fontColor = tag_label::kWhite) {
    labels_.push_back(std::make_unique<TqvGLabel>(&parent_));
    TqvGLabel& l = *labels_.back();
    tag_label::Apply(l, fontColor);
    return l;
  }

  DispatchScope dispatch_;
  QWidget parent_;  // outlives the labels: they are freed first
  std::vector<std::unique_ptr<TqvGLabel>> labels_;
};

// White text, TextDarken 100, TextLight 80: the text runs from white at the
// top of the text to (155, 155, 155) at its far edge, over a blue shadow 4
// pixels off; the black background stays plain black.
TEST_F(GLabel, TagLabelGradientOverBlueShadow) {
  TqvGLabel& l = Make();
  l.Caption = "Glyph";  // from the top of "l" to the bottom of "y"
  l.Init();
  const TBitmap& p = l.Picture();
  const QFontMetrics fm = TagMetrics();
  ASSERT_EQ(p.Width(), fm.horizontalAdvance("Glyph"));
  ASSERT_EQ(p.Height(), fm.height());
  const int th = p.Height();
  EXPECT_EQ(l.DrawnColor(), kGrey155);

  int textPixels = 0, lightest = 0, darkest = 255;
  std::vector<std::vector<char>> text(th, std::vector<char>(p.Width(), 0));
  for (int y = 0; y < th; ++y) {
    const uint32_t level = uint32_t(255 - 100 * y / th);
    const uint32_t grey = level | level << 8 | level << 16;
    for (int x = 0; x < p.Width(); ++x) {
      const uint32_t c = p.Pixel(x, y);
      if (c == kBlack || c == tag_label::kBlue) continue;
      ASSERT_EQ(c, grey) << x << "," << y;
      text[y][x] = 1;
      ++textPixels;
      lightest = std::max<int>(lightest, level);
      darkest = std::min<int>(darkest, level);
    }
  }
  ASSERT_GT(textPixels, 100);
  EXPECT_GT(lightest, 235);  // the text reaches near the top
  EXPECT_LT(darkest, 170);   // and near the bottom

  // The shadow is the text's shape moved by (4, 4), wherever the text does
  // not cover it.
  int shadowPixels = 0;
  for (int y = 0; y < th; ++y)
    for (int x = 0; x < p.Width(); ++x) {
      const bool shadow = p.Pixel(x, y) == tag_label::kBlue;
      const bool fromText = x >= 4 && y >= 4 && text[y - 4][x - 4];
      EXPECT_EQ(shadow, fromText && !text[y][x]) << x << "," << y;
      shadowPixels += shadow;
    }
  EXPECT_GT(shadowPixels, 20);
}

// Only pixels of exactly the drawn colour are recoloured: compared with the
// same label drawn plainly in that colour, every other pixel (the shadow,
// the background, the blended edges of antialiased text) stays as it was.
// Covers the vertical, horizontal and per-letter strips, reversed, and text
// that does not fit the label.
TEST_F(GLabel, RecolouringTouchesExactlyTheDrawnColour) {
  struct Case {
    const char* name;
    bool antialias, horizontal, perLetter, reverse;
    uint8_t hAlign, vAlign;
    int32_t width;  // 0: fitted to the text
  };
  const Case cases[] = {
      {"vertical, antialiased", true, false, false, false, 2, 0, 0},
      {"vertical, reversed", false, false, false, true, 2, 0, 0},
      {"vertical, text taller than the label, bottom", false, false, false, false, 0, 2, 120},
      {"horizontal", false, true, false, false, 2, 0, 0},
      {"horizontal, antialiased, reversed", true, true, false, true, 2, 0, 0},
      {"horizontal, per letter", false, true, true, false, 2, 0, 0},
      {"horizontal, right-aligned text wider than the label", false, true, false, false, 1, 0, 40},
      {"horizontal, per letter, centred in a wide label", false, true, true, false, 2, 1, 200},
  };
  const QFontMetrics fm = TagMetrics();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto setUp = [&](TqvGLabel& l) {
      l.Antialias = c.antialias;
      l.TextGradientHorizontal = c.horizontal;
      l.PerLetter = c.perLetter;
      l.TextGradientReverse = c.reverse;
      l.HAlign = c.hAlign;
      l.VAlign = c.vAlign;
      if (c.width > 0) {
        l.AutoSize = false;
        l.Width = c.width;
        l.Height = 20;
      }
      l.Init();
    };
    TqvGLabel& graded = Make();
    setUp(graded);
    // The drawn colour as a plain font colour gives the picture before the
    // recolouring.
    TqvGLabel& plain = Make(kGrey155);
    plain.TextGradient = false;
    setUp(plain);
    const TBitmap& a = graded.Picture();
    const TBitmap& b = plain.Picture();
    ASSERT_EQ(a.Width(), b.Width());
    ASSERT_EQ(a.Height(), b.Height());

    const int rw = a.Width(), rh = a.Height();
    const int tw = fm.horizontalAdvance("GLabel"), th = fm.height();
    const int tx = c.hAlign == 1   ? rw - std::min(tw, rw)
                   : c.hAlign == 2 ? (rw - std::min(tw, rw)) / 2
                                   : 0;
    const int ty = c.vAlign == 1   ? 0
                   : c.vAlign == 2 ? rh - std::min(th, rh)
                                   : (rh - std::min(th, rh)) / 2;
    const uint32_t from = c.reverse ? kGrey155 : tag_label::kWhite;
    const uint32_t to = c.reverse ? tag_label::kWhite : kGrey155;
    const int letter = fm.horizontalAdvance("G");  // a monospaced font

    int recoloured = 0, blended = 0;
    for (int y = 0; y < rh; ++y)
      for (int x = 0; x < rw; ++x) {
        const uint32_t before = b.Pixel(x, y);
        uint32_t want = before;
        if (before == kGrey155) {
          if (!c.horizontal) {
            const int n = std::min(th, rh), i = y - ty;
            if (i >= 0 && i < n) want = Ramp(from, to, i, n);
          } else if (!c.perLetter) {
            const int n = std::min(tw, rw), i = x - tx;
            if (i >= 0 && i < n) want = Ramp(from, to, i, n);
          } else {
            const int i = x - tx;
            if (i >= 0 && i < std::min(tw, rw)) {
              const int start = i / letter * letter;
              want = Ramp(from, to, i - start, std::min(tw, start + letter) - start);
            }
          }
          recoloured += want != before;
        } else if (before != kBlack && before != tag_label::kBlue) {
          ++blended;
        }
        ASSERT_EQ(a.Pixel(x, y), want) << x << "," << y;
      }
    EXPECT_GT(recoloured, 50);
    if (c.antialias) EXPECT_GT(blended, 20);
    else EXPECT_EQ(blended, 0);
  }
}

// Without the text gradient the text is plain font colour; and the background
// fill: plain, or a gradient from Color lightened by 100 - BackLight percent
// to Color darkened by 100, either way, reversed or not.
TEST_F(GLabel, PlainTextAndBackground) {
  TqvGLabel& plain = Make(0x00FF80);
  plain.TextGradient = false;
  plain.Init();
  bool sawText = false;
  for (int y = 0; y < plain.Picture().Height(); ++y)
    for (int x = 0; x < plain.Picture().Width(); ++x) {
      const uint32_t c = plain.Picture().Pixel(x, y);
      EXPECT_TRUE(c == kBlack || c == tag_label::kBlue || c == 0x00FF80) << x << "," << y;
      sawText |= c == 0x00FF80;
    }
  EXPECT_TRUE(sawText);

  // Color 0x808080, BackLight 50: first end 191 = (128 * 100 + 127 * 50) / 100,
  // second end 28 = 128 - 100.
  struct Case {
    bool gradient, horizontal, reverse;
  };
  for (const Case& c : {Case{false, false, false}, Case{true, false, false},
                        Case{true, true, false}, Case{true, false, true}, Case{true, true, true}}) {
    SCOPED_TRACE(testing::Message() << c.gradient << c.horizontal << c.reverse);
    TqvGLabel& l = Make();
    l.Caption = " ";  // background only
    l.AutoSize = false;
    l.Width = 30;
    l.Height = 20;
    l.Color = 0x808080;
    l.BackLight = 50;
    l.BackGradient = c.gradient;
    l.BackGradientHorizontal = c.horizontal;
    l.BackGradientReverse = c.reverse;
    l.Init();
    const TBitmap& p = l.Picture();
    ASSERT_EQ(p.Width(), 30);
    ASSERT_EQ(p.Height(), 20);
    const uint32_t first = c.reverse ? 0x1C1C1C : 0xBFBFBF;
    const uint32_t second = c.reverse ? 0xBFBFBF : 0x1C1C1C;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 30; ++x) {
        const uint32_t want = !c.gradient    ? 0x808080
                              : c.horizontal ? Ramp(first, second, x, 30)
                                             : Ramp(first, second, y, 20);
        ASSERT_EQ(p.Pixel(x, y), want) << x << "," << y;
      }
  }
}

TEST_F(GLabel, ColourHelpers) {
  EXPECT_EQ(LightenColor(0x000000, 20), 0x333333u);
  EXPECT_EQ(LightenColor(0xFFFFFF, 20), 0xFFFFFFu);
  EXPECT_EQ(LightenColor(0x0A64C8, 0), 0x0A64C8u);
  // A percentage above 100 stops each channel at white instead of carrying.
  EXPECT_EQ(LightenColor(0x808080, 150), 0xFFFFFFu);
  EXPECT_EQ(DarkenColor(0x0A64FF, 100), 0x00009Bu);
  EXPECT_EQ(DarkenColor(0xFFFFFF, 0), 0xFFFFFFu);
}

// AutoSize takes the text's size at every render (also after a resize);
// without it the label keeps its size and the picture follows the control.
TEST_F(GLabel, AutoSizeFollowsTheText) {
  parent_.show();  // a hidden window hears of a resize only when shown
  const QFontMetrics fm = TagMetrics();
  TqvGLabel& fitted = Make();
  fitted.Init();
  QWidget* w = fitted.Control();
  EXPECT_EQ(w->size(), QSize(fm.horizontalAdvance("GLabel"), fm.height()));
  TData v = TextValue("  A longer title  ");
  fitted.SetText(v);
  EXPECT_EQ(w->size(), QSize(fm.horizontalAdvance("  A longer title  "), fm.height()));
  EXPECT_EQ(fitted.Picture().Width(), w->width());
  TData width = IntegerValue(300);
  fitted.SetWidth(width);
  EXPECT_EQ(w->width(), fm.horizontalAdvance("  A longer title  "));

  TqvGLabel& fixed = Make();
  fixed.AutoSize = false;
  fixed.Init();
  EXPECT_EQ(fixed.Control()->size(), QSize(50, 15));
  EXPECT_EQ(fixed.Picture().Width(), 50);
  EXPECT_EQ(fixed.Picture().Height(), 15);
  fixed.SetWidth(width);
  EXPECT_EQ(fixed.Control()->width(), 300);
  EXPECT_EQ(fixed.Picture().Width(), 300);
  EXPECT_EQ(fixed.Picture().Height(), 15);
}

// Moving and showing the label copy the picture it has: a property changed
// behind its back shows only at the next render, which SetText causes.
TEST_F(GLabel, MovingDoesNotRender) {
  parent_.show();
  TqvGLabel& l = Make();
  l.Visible = false;
  l.Init();
  const TBitmap before = l.Picture();
  l.ShadowColor = 0x00FF00;
  TData yes = IntegerValue(1);
  l.SetVisible(yes);
  for (int left = 400; left >= 12; left -= 2) {
    TData v = IntegerValue(left);
    l.SetLeft(v);
  }
  EXPECT_EQ(l.Control()->x(), 12);
  const TBitmap& moved = l.Picture();
  ASSERT_EQ(moved.Width(), before.Width());
  for (int y = 0; y < moved.Height(); ++y)
    for (int x = 0; x < moved.Width(); ++x)
      ASSERT_EQ(moved.Pixel(x, y), before.Pixel(x, y)) << x << "," << y;

  TData text = TextValue("GLabel");
  l.SetText(text);
  int green = 0;
  for (int y = 0; y < l.Picture().Height(); ++y)
    for (int x = 0; x < l.Picture().Width(); ++x) green += l.Picture().Pixel(x, y) == 0x00FF00;
  EXPECT_GT(green, 20);
}

// SetText reads the Text pin first, else the incoming value; an empty text
// shows one space, that is the background alone.
TEST_F(GLabel, SetTextReadsThePinThenTheValue) {
  const QFontMetrics fm = TagMetrics();
  TqvGLabel& l = Make();
  l.Init();

  TData v = TextValue("Artist");
  l.SetText(v);
  EXPECT_EQ(l.Caption, "Artist");

  Answer pin;
  pin.Value = TextValue("  Title  ");
  Connect<&Answer::Give>(l.TextPin, &pin);
  TData ignored = TextValue("not shown");
  l.SetText(ignored);
  EXPECT_EQ(l.Caption, "  Title  ");
  EXPECT_EQ(l.Picture().Width(), fm.horizontalAdvance("  Title  "));

  pin.Value = TextValue("");
  TData empty;
  l.SetText(empty);
  EXPECT_EQ(l.Caption, " ");
  const TBitmap& p = l.Picture();
  EXPECT_EQ(p.Width(), fm.horizontalAdvance(" "));
  for (int y = 0; y < p.Height(); ++y)
    for (int x = 0; x < p.Width(); ++x) ASSERT_EQ(p.Pixel(x, y), kBlack);
}

// Hover colour and underline while the mouse is over the label; leaving
// brings back the picture from before.
TEST_F(GLabel, HoverColourAndUnderline) {
  TqvGLabel& l = Make();
  l.TextGradient = false;
  l.HoverColor = 0x0000FF;  // red
  l.HoverUnderline = true;
  l.Init();
  Recorder entered;
  Connect<&Recorder::Take>(l.OnMouseEnter, &entered);
  const TBitmap before = l.Picture();
  const QFontMetrics fm = TagMetrics();

  auto countRow = [](const TBitmap& p, int y, uint32_t color) {
    int n = 0;
    for (int x = 0; x < p.Width(); ++x) n += p.Pixel(x, y) == color;
    return n;
  };
  QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
  QCoreApplication::sendEvent(l.Control(), &enter);
  EXPECT_EQ(entered.Calls, 1);
  EXPECT_EQ(l.TextColor(), 0x0000FFu);
  const TBitmap& hovered = l.Picture();
  bool fullRow = false;
  for (int y = 0; y < hovered.Height(); ++y) {
    EXPECT_EQ(countRow(hovered, y, tag_label::kWhite), 0);
    // The underline runs under the whole text; no row of the plain text does.
    fullRow |= countRow(hovered, y, 0x0000FF) >= fm.horizontalAdvance("GLabel") - 4 &&
               countRow(before, y, tag_label::kWhite) < fm.horizontalAdvance("GLabel") / 2;
  }
  EXPECT_TRUE(fullRow);

  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(l.Control(), &leave);
  EXPECT_EQ(l.TextColor(), tag_label::kWhite);
  const TBitmap& after = l.Picture();
  ASSERT_EQ(after.Width(), before.Width());
  ASSERT_EQ(after.Height(), before.Height());
  for (int y = 0; y < after.Height(); ++y)
    for (int x = 0; x < after.Width(); ++x)
      ASSERT_EQ(after.Pixel(x, y), before.Pixel(x, y)) << x << "," << y;
}

// A left click on the label fires OnClick with the empty value; a press
// released outside it does not.
TEST_F(GLabel, ClickFires) {
  TqvGLabel& l = Make();
  l.Init();
  Recorder clicks;
  Connect<&Recorder::Take>(l.OnClick, &clicks);
  QWidget* w = l.Control();
  auto send = [w](QEvent::Type type, QPointF at) {
    QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton,
                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
  };
  send(QEvent::MouseButtonPress, QPointF(3, 3));
  send(QEvent::MouseButtonRelease, QPointF(3, 3));
  EXPECT_EQ(clicks.Calls, 1);
  EXPECT_EQ(clicks.Last.Kind, dtEmpty);

  send(QEvent::MouseButtonPress, QPointF(3, 3));
  send(QEvent::MouseButtonRelease, QPointF(w->width() + 10, 3));
  EXPECT_EQ(clicks.Calls, 1);
}

}  // namespace g_label_test
