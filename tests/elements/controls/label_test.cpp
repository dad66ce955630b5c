/*
 * Checks how TQVLabel carries its caption, size, colours, hover look and clicks over to the QLabel
 * behind it. MakeLabel fills in the common properties but leaves Init to the test, so hover
 * settings and handlers are in place before the control is created. The tests then read the
 * widget's own state, mostly its palette and font, rather than painted pixels.
 */
#include <QCoreApplication>
#include <QEnterEvent>
#include <QLabel>

#include "elements/controls/label.h"
#include "engine/win/qt_convert.h"
#include "tests/elements/controls/control_fixture.h"

namespace {

class LabelTest : public ControlTest {
 protected:
  // Width and Height hold only when autoSize is false; otherwise the text decides the size and
  // just Left and Top remain.
  TQVLabel* MakeLabel(const std::string& caption, bool autoSize) {
    TQVLabel* label = Add<TQVLabel>();
    label->Caption = caption;
    label->SetAutoSize(autoSize);
    label->Left = 20;
    label->Top = 30;
    label->Width = 46;
    label->Height = 17;
    label->Font = MakeFontRec("MS Sans Serif", 8, 0, 0x00FF00, 1);
    label->Color = 0xF0CAA6;
    return label;
  }
  static void Enter(QWidget* w) {
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(w, &enter);
  }
  static void Leave(QWidget* w) {
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(w, &leave);
  }
  // Reads the palette, so a colour change can be checked without a repaint.
  static QColor TextColor(QWidget* w) { return w->palette().color(QPalette::WindowText); }
};

TEST_F(LabelTest, ShowsItsCaptionLiterallyOnOneLine) {
  TQVLabel* label = MakeLabel("a&b  и длинный текст", false);
  label->Init();
  auto* text = static_cast<QLabel*>(label->Control());
  EXPECT_EQ(text->text(), "a&b  и длинный текст");
  // text() returns the string as it was set whatever the format, so the format needs its own
  // check: as rich text the double space would collapse when drawn.
  EXPECT_EQ(text->textFormat(), Qt::PlainText);
  EXPECT_FALSE(text->wordWrap());
  EXPECT_EQ(text->size(), QSize(46, 17));
  EXPECT_EQ(TextColor(text), ToQColor(0x00FF00));
  EXPECT_EQ(text->palette().color(QPalette::Window), ToQColor(0xF0CAA6));
  EXPECT_TRUE(text->autoFillBackground());
}

TEST_F(LabelTest, AutoSizeTakesTheSizeOfTheText) {
  TQVLabel* label = MakeLabel("Интенсивность рандомаизинга", true);
  label->Init();
  QWidget* w = label->Control();
  EXPECT_EQ(w->size(), static_cast<QLabel*>(w)->sizeHint());
  // 46 is the Width from MakeLabel, which this longer caption must exceed.
  EXPECT_GT(w->width(), 46);
  EXPECT_EQ(w->pos(), QPoint(20, 30));
  TData width;
  label->ActualWidth(width);
  EXPECT_EQ(width.IntValue, w->width());
}

TEST_F(LabelTest, HoverColourAndUnderlineFollowTheMouse) {
  TQVLabel* label = MakeLabel("шаг", true);
  label->HoverColor = 0x0000FF;
  label->HoverUnderline = 1;
  label->Init();
  QWidget* w = label->Control();
  Enter(w);
  // Colours keep red in the low byte, so 0x0000FF comes out as QColor(255, 0, 0).
  EXPECT_EQ(TextColor(w), QColor(255, 0, 0));
  EXPECT_TRUE(w->font().underline());
  Leave(w);
  EXPECT_EQ(TextColor(w), ToQColor(0x00FF00));
  EXPECT_FALSE(w->font().underline());
}

TEST_F(LabelTest, WithoutHoverSettingsTheMouseChangesNothing) {
  TQVLabel* label = MakeLabel("шаг", true);
  label->Init();
  QWidget* w = label->Control();
  // Copied before the mouse enters, to compare with the font afterwards.
  const QFont font = w->font();
  Enter(w);
  EXPECT_EQ(TextColor(w), ToQColor(0x00FF00));
  EXPECT_EQ(w->font(), font);
  Leave(w);
  EXPECT_EQ(TextColor(w), ToQColor(0x00FF00));
}

TEST_F(LabelTest, AClickFiresOnClick) {
  TQVLabel* label = MakeLabel("ширина", true);
  Connect<&TRecorder::Receive>(label->OnClick, Recorder("click"));
  label->Init();
  QTest::mouseClick(label->Control(), Qt::LeftButton);
  QTest::mouseClick(label->Control(), Qt::RightButton);
  // A single entry for two clicks: the right button must not fire OnClick.
  EXPECT_EQ(log, (Log{"click"}));
}

}  // namespace
