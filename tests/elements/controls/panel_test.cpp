/*
 * Checks TQVPanel by painting it into an image and reading pixels, and then its role as a parent
 * for radio buttons. MakePanel sets position, size and a red face but does not call Init, so each
 * test adds bevels, frame or handlers first. Row turns a run of pixels into letters, which lets a
 * whole edge be compared as one string.
 */
#include <QImage>
#include <QRadioButton>

#include "elements/controls/panel.h"
#include "elements/controls/radio_button.h"
#include "engine/win/qt_convert.h"
#include "tests/elements/controls/control_fixture.h"

namespace {

class PanelTest : public ControlTest {
 protected:
  TQVPanel* MakePanel(int width, int height) {
    TQVPanel* panel = Add<TQVPanel>();
    panel->Left = 5;
    panel->Top = 5;
    panel->Width = width;
    panel->Height = height;
    panel->Color = 0x0000FF;
    return panel;
  }
  // The colours along row y from the left edge inwards, as letters:
  // k black, w white, p the panel colour, ? anything else.
  static std::string Row(const QImage& image, int y, int count, bool fromRight = false) {
    std::string out;
    for (int i = 0; i < count; ++i) {
      // From the right the walk goes inwards too: in a 60 pixel wide image i = 0 reads x = 59 and
      // i = 5 reads x = 54.
      const int x = fromRight ? image.width() - 1 - i : i;
      // The comparisons below are exact, so a blended shade shows up as '?' and not as its nearest
      // colour.
      const QColor c = image.pixelColor(x, y);
      if (c == QColor(0, 0, 0)) out += 'k';
      else if (c == QColor(255, 255, 255)) out += 'w';
      else if (c == QColor(255, 0, 0)) out += 'p';
      else out += '?';
    }
    return out;
  }
};

TEST_F(PanelTest, PaintsOuterBevelBorderAndInnerBevel) {
  TQVPanel* panel = MakePanel(60, 30);
  panel->OuterBevel = 1;  // lowered: dark top and left
  panel->InnerBevel = 2;  // raised: light top and left
  panel->BevelWidth = 2;
  panel->BorderWidth = 1;
  panel->Init();
  const QImage image = panel->Control()->grab().toImage();
  // Two pixels of outer bevel, one of border, two of inner bevel, then the face: 2 + 1 + 2 = 5, so
  // index 5 is 'p' again. Row 15 is halfway down, clear of the top and bottom edges.
  EXPECT_EQ(Row(image, 15, 6), "kkpwwp");
  EXPECT_EQ(Row(image, 15, 6, true), "wwpkkp");
}

TEST_F(PanelTest, SelectorLookWithFrameAndCaption) {
  TQVPanel* panel = MakePanel(231, 37);
  panel->InnerBevel = 2;
  panel->BevelWidth = 1;
  panel->BorderWidth = 1;
  panel->Init();
  QImage image = panel->Control()->grab().toImage();
  // No outer bevel here, so the one pixel border comes first and the inner bevel sits at x = 1.
  EXPECT_EQ(Row(image, 18, 3), "pwp");
  EXPECT_EQ(Row(image, 18, 3, true), "pkp");
  EXPECT_EQ(Row(image, 1, 3), "pww");  // the bevel's top edge

  TQVPanel* framed = MakePanel(80, 30);
  framed->BorderStyle = 1;
  framed->Caption = "Источник";
  framed->Font = MakeFontRec("MS Sans Serif", 8, 0, 0x00FF00, 1);
  framed->Init();
  image = framed->Control()->grab().toImage();
  EXPECT_EQ(Row(image, 20, 2), "kp");
  // The face is red and the frame black, both with a green part of 0, so only the green caption
  // can pass the 128 threshold.
  int captionPixels = 0;
  for (int y = 0; y < 15; ++y)
    for (int x = 0; x < image.width(); ++x) captionPixels += image.pixelColor(x, y).green() > 128;
  EXPECT_GT(captionPixels, 5);
}

TEST_F(PanelTest, HoldsRadioButtonsAndReportsClicks) {
  TQVPanel* panel = MakePanel(231, 37);
  Connect<&TRecorder::Receive>(panel->OnClick, Recorder("panel"));
  panel->Init();
  TQVRadioButton* radio = Add<TQVRadioButton>(panel->Control());
  Connect<&TRecorder::Receive>(radio->OnSelect, Recorder("radio"));
  radio->Left = 10;
  radio->Top = 10;
  radio->Width = 70;
  radio->Height = 20;
  radio->Init();
  EXPECT_EQ(radio->Control()->parentWidget(), panel->Control());
  // The radio button covers x 10 to 79 and y 10 to 29 of the panel, so (200, 5) hits bare panel.
  QTest::mouseClick(panel->Control(), Qt::LeftButton, {}, QPoint(200, 5));
  QTest::mouseClick(radio->Control(), Qt::LeftButton);
  // Exactly two entries: the click on the radio button must not reach the panel's OnClick as well.
  EXPECT_EQ(log, (Log{"panel", "radio"}));
}

}  // namespace
