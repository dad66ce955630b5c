// The control window's settings column, dressed as the program dresses it:
// checks that colours and fonts land where the platform draws them. With
// FB_SHOWCASE_SECONDS set (and a real display), the window stays on screen
// that long with the mouse resting on a button, so its tip shows too:
//   xvfb-run -s '-screen 0 1920x1080x24' env FB_SHOWCASE_SECONDS=8
//     build/<dir>/tests/controls_tests --gtest_filter='Showcase.*'
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <cstdlib>
#include <memory>
#include <string>

#include "elements/controls/button.h"
#include "elements/controls/check_box.h"
#include "elements/controls/edit.h"
#include "elements/controls/hint_manager.h"
#include "elements/controls/label.h"
#include "elements/controls/panel.h"
#include "elements/controls/radio_button.h"
#include "engine/container.h"
#include "engine/text_utils.h"
#include "engine/win/main_form.h"
#include "engine/win/qt_convert.h"
#include "platform/pixels/system_colors.h"
#include "tests/support/dispatch_scope.h"

namespace {

// Red is in the low byte: 0xBFB793 is red 147, green 183, blue 191.
constexpr uint32_t kFormColor = 0xBFB793;
// Check compares against this value to choose the caption colour, so a box gets the yellow caption
// only if it is passed exactly this constant.
constexpr uint32_t kTeal = 0x808000;

// Pixels relative to the parent control, in the order the braces in the constructor rely on.
struct TPlace {
  int Left, Top, Width, Height;
};

class ControlWindow : public TSchemeBase {
 public:
  ControlWindow() {
    Form = Add<TQVMainForm>(nullptr);
    Form->SetCaption("Окно контроля и отладки");
    Form->SetBorderStyle(1);
    Form->Color = kFormColor;
    Form->Width = 821;
    Form->Height = 616;
    Form->Init();
    QWidget* parent = Form->Control();

    // The picture box belongs to the imaging elements; a black area stands in.
    auto* view = new QWidget(parent);
    view->setGeometry(10, 15, 200, 200);
    view->setStyleSheet("background: black");

    Label(parent, "Счётчик возмущений звука", {550, 15, 143, 17}, 0xF0CAA6);
    Counter = Edit(parent, "0", {695, 10, 110, 25}, 0, 0xFFFF, TQVEdit::TDataType::Text);
    Label(parent, "степень деления картинки", {620, 45, 140, 17}, 0xF0CAA6);
    Edit(parent, "6", {765, 40, 40, 25}, 0xFF0000, 0xFFFF);
    Label(parent, "исходная ширина", {510, 75, 92, 17}, 0xF0CAA6);
    Edit(parent, "200", {605, 70, 45, 25}, kTeal, 0xFFFF);
    Label(parent, "исходная высота", {665, 75, 91, 17}, 0xF0CAA6);
    Edit(parent, "200", {760, 70, 45, 25}, kTeal, 0xFFFF);
    Label(parent, "частота кадров от тайчера в мс", {570, 105, 165, 17}, 0xF0CAA6);
    Period = Edit(parent, "100", {740, 100, 65, 25}, 0xF0CAA6, 0);
    Intensity = Label(parent, "Интенсивность рандомаизинга", {570, 135, 164, 17}, 0xF0CAA6);
    Edit(parent, "20", {740, 130, 65, 25}, 0xF0CAA6, 0);
    Label(parent, "размытие", {680, 165, 55, 17}, 0xF0CAA6);
    Edit(parent, "5", {740, 160, 65, 25}, 0xFF00, 0);
    Check(parent, "рандом фильров", {615, 200, 110, 20}, 0xFF00, false);
    Check(parent, "свечение", {735, 200, 70, 20}, 0xFF00, false);
    Check(parent, "фильры вкл/выкл", {610, 225, 115, 20}, 0xFF00, false);
    Check(parent, "негатив", {735, 225, 70, 20}, 0xFF00, false);
    Check(parent, "источник генерации событий кадров [ ]таймер / [v]звук", {505, 260, 300, 20},
          kTeal, false);
    Placement = Check(parent, "Рандомайзинг размещения", {485, 285, 165, 20}, kTeal, true);
    Check(parent, "Рандомайзинг выборки", {660, 285, 145, 20}, kTeal, true);
    Label(parent, "Источник фонового изображения", {600, 320, 180, 17}, 0xFFFF);
    Button(parent, "загрузка AVI", {470, 330, 100, 25}, "");
    Button(parent, "загрузка JPG", {470, 355, 100, 25}, "загрузка картинки JPG из файла");

    Selector = Add<TQVPanel>(parent);
    Place(Selector, {575, 345, 231, 37});
    Selector->Color = 0xFF00000F;
    Selector->InnerBevel = 2;
    Selector->BevelWidth = 1;
    Selector->BorderWidth = 1;
    Selector->Font = MakeFontRec("MS Sans Serif", 8, 0, 0, 1);
    Selector->Init();
    Radio("Камера", {155, 10, 65, 20}, false);
    Video = Radio("видео", {90, 10, 55, 20}, true);
    Radio("картинка", {10, 10, 70, 20}, false);

    Label(parent, "Управление 2мя движущимися картинками", {535, 405, 228, 17}, 0xFFFF);
    Check(parent, "вкл/выкл 2х картинок", {480, 430, 135, 20}, kTeal, true);
    Check(parent, "поворот", {625, 430, 65, 20}, kTeal, true);
    Label(parent, "шаг", {700, 430, 28, 17}, 0xF0CAA6);
    Edit(parent, "10", {735, 425, 65, 25}, 0xFF0000, 0xFFFF);
    Label(parent, "ширина", {540, 460, 47, 17}, 0xF0CAA6);
    Edit(parent, "200", {595, 455, 65, 25}, 0xFF00, 0);
    Label(parent, "высота", {685, 460, 46, 17}, 0xF0CAA6);
    Edit(parent, "200", {735, 455, 65, 25}, 0xFF00, 0);
    Label(parent, "Управление воспроизведением звука", {590, 500, 204, 17}, 0xFFFF);
    Button(parent, "загрузка mp3", {570, 520, 105, 25}, "загрузка и старт проигрывания аудио");
    Button(parent, "I>", {680, 520, 60, 25}, "рестарт проигрывания внутреннего аудио");
    Stop = Button(parent, "[o]", {745, 520, 60, 25}, "останов проигрывания аудио");
    Label(parent, "задержка показа тегов в мс", {585, 555, 150, 17}, 0xF0CAA6);
    Edit(parent, "10000", {740, 550, 65, 25}, 0xFFFF00, 0);

    for (TQVButton* b : Buttons) b->SetUpHint(nullptr);
  }

  TQVMainForm* Form;
  TQVEdit* Counter;
  TQVEdit* Period;
  TQVLabel* Intensity;
  TQVCheckBox* Placement;
  TQVPanel* Selector;
  TQVRadioButton* Video;
  TQVButton* Stop;
  // Filled by Button in order of creation, for hint registration and for the tip check at the end
  // of the test.
  std::vector<TQVButton*> Buttons;

 private:
  static void Place(TQVWin* w, TPlace p) {
    w->Left = p.Left;
    w->Top = p.Top;
    w->Width = p.Width;
    w->Height = p.Height;
  }
  TQVLabel* Label(QWidget* parent, const char* caption, TPlace p, uint32_t color) {
    auto* label = Add<TQVLabel>(parent);
    Place(label, p);
    label->Caption = caption;
    label->Color = color;
    label->Ctl3D = 1;
    label->Font = MakeFontRec("MS Sans Serif", 8, 0, 0, 1);
    // The text sets the size, so of the place given only Left and Top last.
    label->SetAutoSize(true);
    label->Init();
    return label;
  }
  // Takes two colours, background first and then text: the counter's 0 and 0xFFFF give yellow on
  // black.
  TQVEdit* Edit(QWidget* parent, const char* text, TPlace p, uint32_t color, uint32_t fontColor,
                TQVEdit::TDataType type = TQVEdit::TDataType::Integer) {
    auto* edit = Add<TQVEdit>(parent);
    Place(edit, p);
    edit->Text = text;
    edit->Color = color;
    edit->Ctl3D = 0;
    edit->DataType = type;
    edit->Alignment = 2;
    edit->ClearAfterEnter = 1;
    edit->Font = MakeFontRec("Impact", 12, 0, fontColor, 204);
    edit->Init();
    return edit;
  }
  TQVCheckBox* Check(QWidget* parent, const char* caption, TPlace p, uint32_t color, bool checked) {
    auto* box = Add<TQVCheckBox>(parent);
    box->SetCaption(caption);
    // The element's value runs the other way round: 0 is checked and 1 is not.
    box->SetChecked(checked ? 0 : 1);
    Place(box, p);
    box->Color = color;
    box->Ctl3D = 1;
    // Yellow text on teal, black on the other backgrounds.
    box->Font = MakeFontRec("MS Sans Serif", 8, 0, color == kTeal ? 0xFFFF : 0, 1);
    box->Init();
    return box;
  }
  // Sets no Color, since the test expects the button to keep the system face. The hint is only
  // stored here; the constructor registers it later.
  TQVButton* Button(QWidget* parent, const char* caption, TPlace p, const char* hint) {
    auto* button = Add<TQVButton>(parent);
    Place(button, p);
    button->Caption = caption;
    button->Hint = hint;
    button->Ctl3D = 1;
    button->Font = MakeFontRec("MS Sans Serif", 10, 0, 0, 1);
    button->Init();
    Buttons.push_back(button);
    return button;
  }
  TQVRadioButton* Radio(const char* caption, TPlace p, bool selected) {
    // The parent is always the selector panel, which is why this helper takes no parent argument.
    auto* radio = Add<TQVRadioButton>(Selector->Control());
    radio->SetCaption(caption);
    // Inverted in the same way as for check boxes: 0 selects.
    radio->SetChecked(selected ? 0 : 1);
    Place(radio, p);
    radio->Color = 0xC0C0C0;
    radio->Ctl3D = 1;
    radio->Font = MakeFontRec("MS Sans Serif", 8, 0, 0, 1);
    radio->Init();
    return radio;
  }
};

QColor Role(QWidget* w, QPalette::ColorRole role) { return w->palette().color(role); }
// What the control paints in its top-right corner, clear of its text.
QColor Corner(QWidget* w) { return w->grab().toImage().pixelColor(w->width() - 1, 0); }

// Builds the window once and samples one or two controls of each kind, comparing palette roles,
// fonts and painted corner pixels with the values given in the constructor.
TEST(Showcase, ControlWindowIsDressedFromColorAndFont) {
  // Declared before the window so that it outlives it, even when an ASSERT leaves the test early.
  DispatchScope dispatch;
  auto window = std::make_unique<ControlWindow>();
  QWidget* form = window->Form->Control();
  form->show();
  // An assertion rather than an expectation: if the form never gets on screen the test stops here.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form));

  EXPECT_EQ(Role(form, QPalette::Window), ToQColor(kFormColor));
  QWidget* label = window->Intensity->Control();
  // 0xF0CAA6 should be painted as red 166, green 202, blue 240.
  EXPECT_EQ(Corner(label), ToQColor(0xF0CAA6));
  EXPECT_EQ(Role(label, QPalette::WindowText), QColor(0, 0, 0));
  EXPECT_EQ(label->font().family(), FamilyFor("MS Sans Serif"));
  EXPECT_EQ(label->size(), static_cast<QLabel*>(label)->sizeHint());

  QWidget* counter = window->Counter->Control();
  EXPECT_EQ(Role(counter, QPalette::Base), QColor(0, 0, 0));
  EXPECT_EQ(Role(counter, QPalette::Text), QColor(255, 255, 0));
  EXPECT_EQ(Role(window->Period->Control(), QPalette::Base), ToQColor(0xF0CAA6));
  EXPECT_EQ(counter->font().pixelSize(), -FontSizeToHeight(12));

  QWidget* check = window->Placement->Control();
  // Reads a painted pixel, which a palette check alone would not cover: the background colour has
  // to reach the screen.
  EXPECT_EQ(Corner(check), ToQColor(kTeal));
  EXPECT_EQ(Role(check, QPalette::WindowText), QColor(255, 255, 0));
  EXPECT_TRUE(static_cast<QCheckBox*>(check)->isChecked());
  // The mark stays in the system's colour; only the caption takes the font's.
  EXPECT_EQ(Role(check, QPalette::Text), QApplication::palette(check).color(QPalette::Text));

  EXPECT_EQ(Corner(window->Selector->Control()), ToQColor(ResolveColor(0xFF00000F)));
  QWidget* video = window->Video->Control();
  EXPECT_EQ(Corner(video), ToQColor(0xC0C0C0));
  EXPECT_TRUE(static_cast<QRadioButton*>(video)->isChecked());

  // Buttons keep the system face and take the font.
  QWidget* stop = window->Stop->Control();
  // Compared with the application's palette for this widget, not with a fixed colour, so the check
  // holds under whatever style is in use.
  EXPECT_EQ(Role(stop, QPalette::Button), QApplication::palette(stop).color(QPalette::Button));
  EXPECT_EQ(stop->font().pixelSize(), -FontSizeToHeight(10));
  // Works in both directions: a button with a hint must have a tip window and one without must
  // have none. The caption in the message tells which button failed.
  for (TQVButton* b : window->Buttons)
    EXPECT_EQ(TQVHintManager::Instance().TipWindow(b) != nullptr, !b->Hint.empty()) << b->Caption;

  // getenv returns null when the variable is unset, so an ordinary run skips the block and does
  // not wait.
  if (const char* seconds = std::getenv("FB_SHOWCASE_SECONDS")) {
    form->move(40, 40);
    form->raise();
    form->activateWindow();
    // Gives the move and the activation time to take effect, since the cursor position below is
    // worked out from where the window really is.
    QTest::qWait(500);
    // Rest the mouse on the stop button, as a user would, so its tip comes up.
    QCursor::setPos(stop->mapToGlobal(QPoint(stop->width() / 2, stop->height() / 2)));
    // Seconds to milliseconds, so 8 waits 8000 ms; text that is not a number gives 0. qWait keeps
    // the event loop running, which the tip's timers need.
    QTest::qWait(std::atoi(seconds) * 1000);
  }
  // Takes the form, controls and elements down while `dispatch` is still in place.
  window.reset();
}

}  // namespace
