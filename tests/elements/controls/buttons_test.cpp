// Push buttons, check boxes and radio buttons.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "elements/controls/button.h"
#include "elements/controls/check_box.h"
#include "elements/controls/edit.h"
#include "elements/controls/radio_button.h"
#include "tests/elements/controls/control_fixture.h"

namespace {

// Reads the state through the element's own Checked method, not the Qt widget, so the tests see
// what a linked element would get: 1 for checked, 0 for unchecked.
int32_t CheckedOf(TQVCheckBox* box) {
  TData v;
  box->Checked(v);
  EXPECT_EQ(v.Kind, dtInteger);
  return v.IntValue;
}
int32_t CheckedOf(TQVRadioButton* button) {
  TData v;
  button->Checked(v);
  EXPECT_EQ(v.Kind, dtInteger);
  return v.IntValue;
}

using ButtonTest = ControlTest;

// Spoil logs the value and then overwrites it with 99. If the button handed out Data itself, the
// second click would log 99 and the last check would fail.
TEST_F(ButtonTest, EveryClickSendsAnUnspoiledCopyOfData) {
  TQVButton* button = Add<TQVButton>();
  button->Caption = "[o]";
  button->Width = 60;
  button->Height = 25;
  MakeInteger(button->Data, 5);
  Connect<&TRecorder::Spoil>(button->OnClick, Recorder("click"));
  button->Init();
  auto* push = static_cast<QPushButton*>(button->Control());
  EXPECT_EQ(push->text(), "[o]");
  QTest::mouseClick(push, Qt::LeftButton);
  QTest::mouseClick(push, Qt::LeftButton);
  EXPECT_EQ(log, (Log{"click 5", "click 5"}));
  EXPECT_EQ(button->Data.IntValue, 5);
}

// Return is typed into two edits in turn. The plain one has no OnEnter link, so the key goes on to
// the default button; the other one takes the key itself, so no second "click" appears.
TEST_F(ButtonTest, DefaultButtonTakesEnterThatNobodyElseTakes) {
  TQVButton* button = Add<TQVButton>();
  button->Default = 1;
  Connect<&TRecorder::Receive>(button->OnClick, Recorder("click"));
  button->Init();
  TQVEdit* plain = Add<TQVEdit>();
  plain->Text = "1";
  plain->Init();
  TQVEdit* entering = Add<TQVEdit>();
  entering->Text = "2";
  Connect<&TRecorder::Receive>(entering->OnEnter, Recorder("enter"));
  entering->Init();

  QTest::keyClick(plain->Control(), Qt::Key_Return);
  EXPECT_EQ(log, (Log{"click"}));
  QTest::keyClick(entering->Control(), Qt::Key_Return);
  EXPECT_EQ(log, (Log{"click", "enter 2"}));

  // Default is left untouched here, which must give a button that is not the dialog's default.
  TQVButton* ordinary = Add<TQVButton>();
  Connect<&TRecorder::Receive>(ordinary->OnClick, Recorder("ordinary"));
  ordinary->Init();
  EXPECT_FALSE(static_cast<QPushButton*>(ordinary->Control())->isDefault());
}

using CheckBoxTest = ControlTest;

// The setter and the getter use opposite signs: SetChecked(0) checks the box, and Checked then
// answers 1. Setting the state before Init must fire neither event, although both are linked by
// then.
TEST_F(CheckBoxTest, InvertedSetterAndClicksReportTheNewState) {
  TQVCheckBox* box = Add<TQVCheckBox>();
  auto* check = static_cast<QCheckBox*>(box->Control());
  EXPECT_EQ(check->text(), "CheckBox");
  box->SetCaption("свечение");
  box->SetChecked(0);  // the scheme's 0 means checked
  box->Width = 120;
  box->Height = 20;
  Connect<&TRecorder::Receive>(box->OnCheck, Recorder("check"));
  Connect<&TRecorder::Receive>(box->OnChange, Recorder("change"));
  box->Init();
  EXPECT_EQ(check->text(), "свечение");
  EXPECT_EQ(CheckedOf(box), 1);
  EXPECT_TRUE(log.empty());

  QTest::mouseClick(check, Qt::LeftButton);
  EXPECT_EQ(log, (Log{"check 0", "change 0"}));
  EXPECT_EQ(CheckedOf(box), 0);
  QTest::mouseClick(check, Qt::LeftButton);
  EXPECT_EQ(log, (Log{"check 0", "change 0", "check 1", "change 1"}));

  // By the inverted rule 1 unchecks the box, which the click above left checked; the log stays at
  // its four entries.
  box->SetChecked(1);  // silent
  EXPECT_EQ(CheckedOf(box), 0);
  EXPECT_EQ(log.size(), 4u);
}

using RadioTest = ControlTest;

TEST_F(RadioTest, ButtonsOfOneParentFormAGroup) {
  auto* panel = new QWidget(window.get());
  panel->setGeometry(0, 0, 300, 40);
  panel->show();
  auto* other = new QWidget(window.get());
  other->setGeometry(0, 50, 300, 40);
  other->show();

  TQVRadioButton* buttons[3];
  const char* captions[] = {"картинка", "видео", "Камера"};
  for (int i = 0; i < 3; ++i) {
    buttons[i] = Add<TQVRadioButton>(panel);
    EXPECT_EQ(static_cast<QRadioButton*>(buttons[i]->Control())->text(), "RadioButton");
    buttons[i]->SetCaption(captions[i]);
    // Only index 1 gets 0, so the middle button starts selected. The last button's SetChecked(1)
    // must not disturb that.
    buttons[i]->SetChecked(i == 1 ? 0 : 1);
    // Lefts are 10, 90 and 170 with a width of 70, so the buttons don't overlap and a click lands
    // on the intended one.
    buttons[i]->Left = 10 + 80 * i;
    buttons[i]->Top = 10;
    buttons[i]->Width = 70;
    buttons[i]->Height = 20;
    Connect<&TRecorder::Receive>(buttons[i]->OnSelect, Recorder(captions[i]));
    buttons[i]->Init();
  }
  // Selected in a different panel, to show that the group is bounded by the parent widget and not
  // by the window.
  TQVRadioButton* outsider = Add<TQVRadioButton>(other);
  outsider->SetChecked(0);
  outsider->Init();

  EXPECT_EQ(CheckedOf(buttons[1]), 1);
  QTest::mouseClick(buttons[0]->Control(), Qt::LeftButton);
  EXPECT_EQ(CheckedOf(buttons[0]), 1);
  EXPECT_EQ(CheckedOf(buttons[1]), 0);
  EXPECT_EQ(CheckedOf(buttons[2]), 0);
  EXPECT_EQ(CheckedOf(outsider), 1);  // another parent, another group
  // A click on the selected button reports again.
  QTest::mouseClick(buttons[0]->Control(), Qt::LeftButton);
  // Both entries come from the clicked button; the one that lost its selection reported nothing.
  EXPECT_EQ(log, (Log{"картинка", "картинка"}));
  EXPECT_EQ(CheckedOf(buttons[0]), 1);

  // The setter can leave the group with nothing selected.
  buttons[0]->SetChecked(1);
  for (TQVRadioButton* b : buttons) EXPECT_EQ(CheckedOf(b), 0);
}

}  // namespace
