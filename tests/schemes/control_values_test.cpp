// The list of the control window's values against the real window: every
// box, check box and radio button has its entry, each entry's label, range
// and tooltip are those the window shows, and every value can be read, set
// as a person sets it and watched.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QObject>
#include <QRadioButton>
#include <QRegularExpression>

#include <memory>
#include <set>
#include <string>

#include "elements/controls/check_box.h"
#include "elements/controls/edit.h"
#include "elements/controls/label.h"
#include "elements/controls/radio_button.h"
#include "engine/win/main_form.h"
#include "engine/win/win_element.h"
#include "platform/desktop/ui_text.h"
#include "schemes/control_values.h"
#include "schemes/control_window_scheme.h"
#include "tests/support/dispatch_scope.h"

namespace {
class ControlValuesTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(UseUiLanguage("ru"));
    scheme_ = std::make_unique<TClassMainForm_1FF8B90>();
  }
  TClassMainForm_1FF8B90& s() { return *scheme_; }

  // The widgets the list names: boxes, check boxes and radio buttons.
  std::set<QWidget*> Listed() {
    std::set<QWidget*> listed;
    for (const TControlValue& value : ControlValues()) {
      if (value.Control(s())) listed.insert(value.Control(s())->Control());
      for (const TValueChoice& choice : value.Choices)
        listed.insert(ChoiceRadio(s(), choice)->Control());
    }
    return listed;
  }

 private:
  std::unique_ptr<TClassMainForm_1FF8B90> scheme_;
};

// What a person would call the control: its caption, or for a box the
// label nearest to its left or above it, and where it sits.
std::string Named(QWidget* w) {
  std::string name;
  if (auto* button = qobject_cast<QAbstractButton*>(w)) {
    name = (qobject_cast<QRadioButton*>(w) ? "radio button '" : "check box '") +
           button->text().toStdString() + "'";
  } else {
    name = "box holding '" + static_cast<QLineEdit*>(w)->text().toStdString() + "'";
  }
  const QPoint at = w->mapTo(w->window(), QPoint(0, 0));
  return name + " at " + std::to_string(at.x()) + "," + std::to_string(at.y());
}

TEST_F(ControlValuesTest, EveryBoxCheckBoxAndRadioButtonOfTheWindowHasAnEntry) {
  const std::set<QWidget*> listed = Listed();
  int controls = 0;
  for (QWidget* w : s().ControlForm->Control()->findChildren<QWidget*>()) {
    if (!qobject_cast<QLineEdit*>(w) && !qobject_cast<QCheckBox*>(w) &&
        !qobject_cast<QRadioButton*>(w))
      continue;
    ++controls;
    EXPECT_TRUE(listed.count(w)) << "the control window's " << Named(w)
                                 << " has no entry in ControlValues() (schemes/control_values.cpp)";
  }
  // And the other way: every control the list names is one of the window's.
  EXPECT_GT(controls, 0);
  EXPECT_EQ(listed.size(), size_t(controls));
}

TEST_F(ControlValuesTest, EachEntryShowsWhatTheWindowShows) {
  std::set<std::string> names;
  for (const TControlValue& value : ControlValues()) {
    SCOPED_TRACE(value.Name);
    EXPECT_TRUE(names.insert(value.Name).second) << "named twice";
    EXPECT_EQ(FindControlValue(value.Name), &value);
    // What the window does not show is read by its own function, and has
    // neither a control nor a label.
    if (value.Read) {
      EXPECT_EQ(value.Kind, TValueKind::Text);
      EXPECT_FALSE(value.Settable);
      EXPECT_EQ(value.Control(s()), nullptr);
      EXPECT_EQ(value.LabelElement(s()), nullptr);
      EXPECT_FALSE(ReadControlValue(s(), value).empty());
      continue;
    }
    // The label is the text the window shows beside, on or over it.
    TQVWin* label = value.LabelElement(s());
    ASSERT_NE(label, nullptr);
    if (auto* text = dynamic_cast<TQVLabel*>(label)) EXPECT_EQ(text->Caption, value.Label);
    else
      EXPECT_EQ(static_cast<QAbstractButton*>(label->Control())->text().toStdString(), value.Label);
    // Its English label comes from the translation, even with Russian windows.
    const QString english = EnglishLabel(value);
    EXPECT_FALSE(english.contains(QRegularExpression(QStringLiteral("[\\x{0400}-\\x{04FF}]"))))
        << "no English for '" << value.Label << "' in flickerbox_en.ts: " << english.toStdString();
    switch (value.Kind) {
      case TValueKind::Number: {
        auto* box = static_cast<TQVEdit*>(value.Control(s()));
        EXPECT_EQ(box->Hint, value.Hint);
        if (value.Settable) {
          EXPECT_EQ(value.Min, box->MinValue);
          EXPECT_EQ(value.Max, box->MaxValue);
        }
        break;
      }
      case TValueKind::Switch:
      case TValueKind::Text: EXPECT_EQ(value.Control(s())->Hint, value.Hint); break;
      case TValueKind::Choice:
        EXPECT_EQ(value.Control(s()), nullptr);
        ASSERT_FALSE(value.Choices.empty());
        for (const TValueChoice& choice : value.Choices) {
          TQVRadioButton* radio = ChoiceRadio(s(), choice);
          EXPECT_EQ(radio->Hint, choice.Hint) << choice.Name;
          EXPECT_EQ(static_cast<QAbstractButton*>(radio->Control())->text().toStdString(),
                    choice.Label);
          EXPECT_NE(UiTextIn("en", choice.Label).toStdString(), choice.Label) << choice.Name;
        }
        break;
    }
  }
  EXPECT_EQ(FindControlValue("Blur_Radius"), FindControlValue("blur_radius"));
  EXPECT_EQ(FindControlValue("nothing"), nullptr);
}

// Each settable value moved away from its start and back, as a person
// would: the change is seen by a watcher, read back, and the window's
// widget shows it.
TEST_F(ControlValuesTest, EveryValueIsReadSetAndWatched) {
  DispatchScope dispatch;
  for (const TControlValue& value : ControlValues()) {
    if (!value.Settable) continue;
    SCOPED_TRACE(value.Name);
    int changes = 0;
    // The watch ends with this value's turn, as `changes` does.
    QObject context;
    WatchControlValue(s(), value, &context, [&changes] { ++changes; });
    const std::string start = ReadControlValue(s(), value);
    std::string other;
    switch (value.Kind) {
      case TValueKind::Number: other = start == "3" ? "4" : "3"; break;
      case TValueKind::Switch: other = start == "true" ? "false" : "true"; break;
      // The picture: the camera and the clip need devices and files.
      case TValueKind::Choice:
        other = start == value.Choices[0].Name ? value.Choices[1].Name : value.Choices[0].Name;
        break;
      case TValueKind::Text: break;
    }
    ASSERT_EQ(SetControlValue(s(), value, other), "");
    EXPECT_EQ(ReadControlValue(s(), value), other);
    EXPECT_GE(changes, 1);
    const int seen = changes;
    // Setting what it holds already changes nothing.
    ASSERT_EQ(SetControlValue(s(), value, other), "");
    if (value.Kind != TValueKind::Number) {
      EXPECT_EQ(changes, seen);
    }
  }
  // Words in either case.
  EXPECT_EQ(SetControlValue(s(), *FindControlValue("glow"), "FALSE"), "");
  EXPECT_EQ(ReadControlValue(s(), *FindControlValue("glow")), "false");
  EXPECT_EQ(SetControlValue(s(), *FindControlValue("source"), "Video"), "");
  EXPECT_EQ(ReadControlValue(s(), *FindControlValue("source")), "video");
}

TEST_F(ControlValuesTest, WhatABoxOrAListWouldRefuseChangesNothing) {
  DispatchScope dispatch;
  struct Row {
    const char* name;
    const char* text;
    const char* says;
  };
  const Row rows[] = {
      {"division", "abc", "not a whole number: 'abc'"},
      {"intensity", "1001",
       "out of range: '1001' (the box takes -2147483648 to 1000; it keeps 20)"},
      {"step", "4294967296", "out of range"},
      {"glow", "maybe", "not true or false: 'maybe'"},
      {"source", "tv\x1b", "not picture, video or camera: 'tv\\x1b'"},
      {"burst_count", "5", "only shown, never set"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const TControlValue& value = *FindControlValue(row.name);
    const std::string before = ReadControlValue(s(), value);
    EXPECT_NE(SetControlValue(s(), value, row.text).find(row.says), std::string::npos);
    EXPECT_EQ(ReadControlValue(s(), value), before);
  }
}
}  // namespace
