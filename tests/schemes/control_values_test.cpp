// The list of the control window's values against the real window: every
// box, check box and radio button has its entry, each entry's label, range
// and tooltip are those the window shows, and every value can be read, set
// as a person sets it and watched.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>

#include <climits>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include "elements/controls/check_box.h"
#include "elements/controls/edit.h"
#include "elements/controls/label.h"
#include "elements/controls/radio_button.h"
#include "elements/media/bass_stream_create_file.h"
#include "engine/win/main_form.h"
#include "engine/win/win_element.h"
#include "platform/audio/audio_engine.h"
#include "platform/desktop/ui_text.h"
#include "schemes/audio_player_scheme.h"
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
    name = (qobject_cast<QRadioButton*>(w)  ? "radio button '"
            : qobject_cast<QPushButton*>(w) ? "button '"
                                            : "check box '") +
           button->text().toStdString() + "'";
  } else {
    name = "box holding '" + static_cast<QLineEdit*>(w)->text().toStdString() + "'";
  }
  const QPoint at = w->mapTo(w->window(), QPoint(0, 0));
  return name + " at " + std::to_string(at.x()) + "," + std::to_string(at.y());
}

// The buttons that load a file have no entry: nothing that speaks to the
// window by name may name a file.
const std::set<std::string> kFileButtons = {"загрузка mp3", "загрузка AVI", "загрузка JPG"};

TEST_F(ControlValuesTest, EveryBoxCheckBoxAndRadioButtonOfTheWindowHasAnEntry) {
  const std::set<QWidget*> listed = Listed();
  int controls = 0;
  int fileButtons = 0;
  for (QWidget* w : s().ControlForm->Control()->findChildren<QWidget*>()) {
    if (!qobject_cast<QLineEdit*>(w) && !qobject_cast<QAbstractButton*>(w)) continue;
    if (qobject_cast<QPushButton*>(w) &&
        kFileButtons.count(static_cast<QPushButton*>(w)->text().toStdString())) {
      ++fileButtons;
      EXPECT_FALSE(listed.count(w)) << Named(w) << " loads a file: it has no name";
      continue;
    }
    ++controls;
    EXPECT_TRUE(listed.count(w)) << "the control window's " << Named(w)
                                 << " has no entry in ControlValues() (schemes/control_values.cpp)";
  }
  // And the other way: every control the list names is one of the window's.
  EXPECT_GT(controls, 0);
  EXPECT_EQ(listed.size(), size_t(controls));
  EXPECT_EQ(fileButtons, int(kFileButtons.size()));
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
      EXPECT_FALSE(ReadControlValue(s(), value).empty());
    }
    // Its English label comes from the translation, even with Russian windows.
    const QString english = EnglishLabel(value);
    EXPECT_FALSE(english.contains(QRegularExpression(QStringLiteral("[\\x{0400}-\\x{04FF}]"))))
        << "no English for '" << value.Label << "' in flickerbox_en.ts: " << english.toStdString();
    // What the window only shows by its own function, and an action with
    // neither a button nor a label of its own (a key does it), end here.
    if (value.Read || (value.Kind == TValueKind::Action && !value.Control(s()))) {
      EXPECT_EQ(value.LabelElement(s()), nullptr);
      if (value.Kind == TValueKind::Action) EXPECT_TRUE(value.Settable);
      continue;
    }
    // The label is the text the window shows beside, on or over it.
    TQVWin* label = value.LabelElement(s());
    ASSERT_NE(label, nullptr);
    if (auto* text = dynamic_cast<TQVLabel*>(label)) EXPECT_EQ(text->Caption, value.Label);
    else
      EXPECT_EQ(static_cast<QAbstractButton*>(label->Control())->text().toStdString(), value.Label);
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
      case TValueKind::Action:
        EXPECT_TRUE(value.Settable);
        EXPECT_FALSE(InPresets(value));
        // A button of its own, or what a press does without one.
        EXPECT_NE(value.Control(s()) != nullptr, value.Press != nullptr);
        if (value.Control(s())) {
          EXPECT_EQ(value.Control(s())->Hint, value.Hint);
        }
        EXPECT_NE(UiTextIn("en", value.Hint).toStdString(), value.Hint);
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
    if (!InPresets(value)) continue;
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
      case TValueKind::Action: break;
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

namespace {
// A press is "", a word that turns a switch on, or a number from 1 up; a
// release (a pad let go) presses nothing; anything else is refused.
TEST_F(ControlValuesTest, AnActionIsPressedByAClickAndNeverRead) {
  DispatchScope dispatch;
  for (const char* name : {"stop", "restart"}) {
    SCOPED_TRACE(name);
    const TControlValue& value = *FindControlValue(name);
    int presses = 0;
    QObject context;
    WatchControlValue(s(), value, &context, [&presses] { ++presses; });
    for (const char* press : {"", "true", "1", "ON"})
      EXPECT_EQ(SetControlValue(s(), value, press), "");
    EXPECT_EQ(presses, 4);
    for (const char* release : {"false", "0"}) EXPECT_EQ(SetControlValue(s(), value, release), "");
    EXPECT_NE(SetControlValue(s(), value, "twice").find("not a press"), std::string::npos);
    EXPECT_EQ(SetControlNumber(s(), value, 0), "");
    EXPECT_EQ(SetControlNumber(s(), value, 127), "");
    EXPECT_EQ(presses, 5);
    EXPECT_EQ(ReadControlValue(s(), value), "");
  }
}

// "play" starts the stored track ("I>" pressed) when nothing plays, and
// leaves the track that plays alone.
TEST_F(ControlValuesTest, PlayStartsTheStoredTrackOnlyWhenNothingPlays) {
  // Output at about the pace of time: the 32 s track plays on through the
  // test rather than ending at once.
  setenv("SDL_DISKAUDIODELAY", "20", 1);
  ASSERT_TRUE(Audio().Init(-1, 44100));
  Audio().Start();
  DispatchScope dispatch;
  int restarts = 0;
  QObject context;
  WatchControlValue(s(), *FindControlValue("restart"), &context, [&restarts] { ++restarts; });
  auto* player = static_cast<TAudioPlayerScheme*>(s().AudioPlayer->Current->Scheme);
  const TControlValue& play = *FindControlValue("play");
  EXPECT_EQ(SetControlValue(s(), play, ""), "");
  EXPECT_EQ(restarts, 1);
  const uint32_t stream = player->TrackStream->StreamHandle();
  ASSERT_NE(stream, 0u);
  ASSERT_TRUE(Audio().IsPlaying(stream));
  EXPECT_EQ(SetControlValue(s(), play, "true"), "");
  EXPECT_EQ(restarts, 1);
  EXPECT_EQ(player->TrackStream->StreamHandle(), stream);
  EXPECT_EQ(SetControlValue(s(), *FindControlValue("stop"), ""), "");
  EXPECT_EQ(player->TrackStream->StreamHandle(), 0u);
  EXPECT_EQ(SetControlNumber(s(), play, 1), "");
  EXPECT_EQ(restarts, 2);
  EXPECT_TRUE(Audio().IsPlaying(player->TrackStream->StreamHandle()));
  Audio().Shutdown();
}

// A number set from outside leaves nothing behind in its box: a remote
// sends thousands, and an undo step kept for each would grow the memory
// for ever.
TEST_F(ControlValuesTest, ANumberSetKeepsNoUndoHistory) {
  DispatchScope dispatch;
  const TControlValue& value = *FindControlValue("tag_delay_ms");
  auto* box = static_cast<QLineEdit*>(value.Control(s())->Control());
  int changes = 0;
  QObject context;
  WatchControlValue(s(), value, &context, [&changes] { ++changes; });
  for (int i = 0; i < 3; ++i) ASSERT_EQ(SetControlNumber(s(), value, 20000 + i), "");
  EXPECT_EQ(ReadControlValue(s(), value), "20002");
  EXPECT_FALSE(box->isUndoAvailable());
  EXPECT_EQ(changes, 3);
}

// What a controller sends beyond a value's range is brought into it.
TEST_F(ControlValuesTest, NumbersAreBroughtIntoTheValuesOwnRange) {
  DispatchScope dispatch;
  struct Row {
    const char* name;
    int64_t number;
    int32_t inRange;
    const char* reads;
  };
  const Row rows[] = {
      {"intensity", 5000, 1000, "1000"},
      {"intensity", 200, 200, "200"},
      {"tag_delay_ms", -(int64_t(1) << 40), INT32_MIN, "-2147483648"},
      {"division", int64_t(1) << 40, INT32_MAX, "2147483647"},
      {"glow", 5, 1, "true"},
      {"glow", -1, 0, "false"},
      {"source", 1, 1, "video"},
      {"source", -7, 0, "picture"},
      {"stop", 9, 1, ""},
      {"burst_count", -5, 0, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.name) + " " + std::to_string(row.number));
    const TControlValue& value = *FindControlValue(row.name);
    EXPECT_EQ(BringIntoRange(value, row.number), row.inRange);
    const std::string before = ReadControlValue(s(), value);
    const std::string why = SetControlNumber(s(), value, row.number);
    if (row.reads) {
      EXPECT_EQ(why, "");
      EXPECT_EQ(ReadControlValue(s(), value), row.reads);
    } else {
      EXPECT_NE(why, "");
      EXPECT_EQ(ReadControlValue(s(), value), before);
    }
  }
}
}  // namespace
