// The message box and the open-file dialog elements, answered through the
// platform's dialog seam: what each asks the platform, and which outputs
// carry the answer.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "elements/media/message.h"
#include "elements/media/o_dialog.h"
#include "platform/desktop/dialogs.h"
#include "tests/elements/logic/logic_fixture.h"

namespace {

using V = std::vector<std::string>;

// Answers every dialog with a fixed answer and keeps the requests.
class DialogTest : public LogicTest {
 protected:
  // From here on a dialog request goes to this function instead of the screen. It keeps a copy of
  // the request and returns the answer member as it stands at that moment, so a test sets the
  // answer before it opens a dialog.
  void SetUp() override {
    LogicTest::SetUp();
    previous_ = SetDialogResponder([this](const TDialogRequest& r) {
      asked.push_back(r);
      return answer;
    });
  }
  // The installed function holds a pointer to this fixture and must be taken out before the
  // fixture goes away; the one that was there before comes back.
  void TearDown() override {
    SetDialogResponder(previous_);
    LogicTest::TearDown();
  }

  TDialogAnswer answer;
  // Grows with each dialog of a test; loops that expect one request clear it first.
  std::vector<TDialogRequest> asked;

 private:
  TDialogResponder previous_;
};

using Message = DialogTest;
using OpenDialog = DialogTest;

// A message element whose every output writes "Name=value" into one log.
struct WiredMessage {
  TQVMessage box;
  V log;
  std::vector<Spy> spies;
  // Names and outputs are parallel lists and must keep the same order, or the log would report the
  // wrong output.
  WiredMessage() {
    const char* names[] = {"OnResult", "OnOK",     "OnCancel", "OnAbort",
                           "OnRetry",  "OnIgnore", "OnYes",    "OnNo"};
    TLink* outputs[] = {&box.OnResult, &box.OnOK,     &box.OnCancel, &box.OnAbort,
                        &box.OnRetry,  &box.OnIgnore, &box.OnYes,    &box.OnNo};
    // The links hold pointers to the elements of this vector. Room for all eight up front keeps it
    // from moving them when it grows, which would leave the earlier links pointing at freed
    // memory.
    spies.reserve(8);
    for (int i = 0; i < 8; ++i) {
      spies.emplace_back(&log, names[i]);
      Connect<&Spy::Take>(*outputs[i], &spies.back());
    }
  }
  // Takes the value by copy, so a call can pass a temporary or nothing, and FireEvent still gets a
  // variable it may change.
  void Show(TData v = {}) { FireEvent(LinkTo<&TQVMessage::Show>(&box), v); }
};

TEST_F(Message, EveryButtonOfEveryButtonSet) {
  struct Row {
    uint8_t buttons;
    int style;                                         // the platform's button set
    std::vector<std::pair<int, std::string>> pressed;  // id, the output passed on
  };
  const std::vector<Row> rows = {
      {0, kMbOk, {{kIdOk, "OnOK"}}},
      {1, kMbOkCancel, {{kIdOk, "OnOK"}, {kIdCancel, "OnCancel"}}},
      {2, kMbYesNo, {{kIdYes, "OnYes"}, {kIdNo, "OnNo"}}},
      {3, kMbYesNoCancel, {{kIdYes, "OnYes"}, {kIdNo, "OnNo"}, {kIdCancel, "OnCancel"}}},
      {4, kMbRetryCancel, {{kIdRetry, "OnRetry"}, {kIdCancel, "OnCancel"}}},
      {5,
       kMbAbortRetryIgnore,
       {{kIdAbort, "OnAbort"}, {kIdRetry, "OnRetry"}, {kIdIgnore, "OnIgnore"}}},
      {6, kMbOk, {{kIdOk, "OnOK"}}},
      {255, kMbOk, {{kIdOk, "OnOK"}}},
  };
  for (const Row& row : rows) {
    for (const auto& [id, output] : row.pressed) {
      SCOPED_TRACE("buttons " + std::to_string(row.buttons) + ", pressed " + output);
      WiredMessage m;
      m.box.Buttons = row.buttons;
      answer.Button = id;
      asked.clear();
      m.Show();
      ASSERT_EQ(asked.size(), 1u);
      EXPECT_EQ(asked[0].Kind, TDialogRequest::MessageBox);
      EXPECT_EQ(asked[0].Style, row.style);
      EXPECT_EQ(m.log, (V{"OnResult=i:" + std::to_string(id), output + "=empty"}));
    }
  }
}

TEST_F(Message, IconAndDefaultButtonAddToTheStyle) {
  struct Row {
    uint8_t icon, defaultButton;
    int style;
  };
  // Icon and default button are looked up separately, and a number out of range adds nothing: icon
  // 5 with default button 200 leaves the style unchanged. Default button 0 adds nothing either, 1
  // selects the second button and 2 the third. In the row {4, 3} the icon counts although the
  // default button does not.
  const std::vector<Row> rows = {
      {0, 0, 0},
      {1, 0, kMbIconError},
      {2, 1, kMbIconQuestion + kMbDefaultButton2},
      {3, 2, kMbIconWarning + kMbDefaultButton3},
      {4, 3, kMbIconInformation},
      {5, 200, 0},
  };
  for (const Row& row : rows) {
    WiredMessage m;
    // Three buttons, so that the second and the third exist to be made the default.
    m.box.Buttons = 3;
    m.box.Icon = row.icon;
    m.box.DefaultButton = row.defaultButton;
    answer.Button = kIdYes;
    asked.clear();
    m.Show();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Style, kMbYesNoCancel + row.style)
        << "icon " << int(row.icon) << " default " << int(row.defaultButton);
  }
}

TEST_F(Message, TextsFromPinPropertyOrIncomingValue) {
  // The start-up error box of the control window.
  WiredMessage m;
  m.box.Text = "Error BASS initialization";
  m.box.Caption = "Error";
  m.box.Icon = 1;
  answer.Button = kIdOk;
  // The incoming -1 must not show up in the box, because both properties are set and come before
  // it.
  m.Show(IntegerValue(-1));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].Text, "Error BASS initialization");
  EXPECT_EQ(asked[0].Caption, "Error");
  EXPECT_EQ(asked[0].Style, kMbOk + kMbIconError);

  // Empty properties take the incoming value; the caption then finds it
  // consumed.
  TQVMessage plain;
  TData incoming = TextValue("из входа");
  // One incoming value cannot fill both places: the text is asked for first and uses it up, which
  // leaves the caption empty.
  plain.Show(incoming);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1].Text, "из входа");
  EXPECT_EQ(asked[1].Caption, "");

  // A connected pin wins over the property.
  Source text{TextValue("от пина")};
  // The Text property of this box is still set, so the new text can only have come from the pin.
  // The caption has no pin and stays as it was.
  Connect<&Source::Answer>(m.box.TextPin, &text);
  m.Show();
  EXPECT_EQ(asked.back().Text, "от пина");
  EXPECT_EQ(asked.back().Caption, "Error");
}

TEST_F(Message, AnAnswerThatIsNoButtonPassesNothingOn) {
  // 0 is what the seam answers when no box can be shown.
  for (int id : {0, 8, -1}) {
    WiredMessage m;
    answer.Button = id;
    m.Show();
    // The number still goes out through OnResult; the log has no second entry because none of the
    // button outputs matches it.
    EXPECT_EQ(m.log, (V{"OnResult=i:" + std::to_string(id)}));
  }
}

TEST_F(OpenDialog, SelectOrCancelAndTheDialogKeepsItsFirstSettings) {
  TQVODialog dialog;
  dialog.StartDir = ".";
  dialog.Filter = "*.mp3";
  dialog.Title = "Open Dialog";
  V log;
  Spy selected(&log, "OnSelect"), cancelled(&log, "OnCancel");
  Connect<&Spy::Take>(dialog.OnSelect, &selected);
  Connect<&Spy::Take>(dialog.OnCancel, &cancelled);
  const TLink execute = LinkTo<&TQVODialog::Execute>(&dialog);

  // A path in the answer counts as a selection and goes out through OnSelect as text. The empty
  // path set further down counts as a cancel.
  answer.Path = "/music/Трек 1.mp3";
  TData v;
  FireEvent(execute, v);
  answer.Path.clear();
  // Later changes do not reach the dialog made at the first Execute.
  dialog.Title = "Other";
  dialog.Filter = "*.avi";
  dialog.StartDir = "/";
  // A fresh empty value, so nothing left over from the first Execute can serve as the file name of
  // the second.
  TData again;
  FireEvent(execute, again);

  EXPECT_EQ(log, (V{"OnSelect=t:/music/Трек 1.mp3", "OnCancel=empty"}));
  ASSERT_EQ(asked.size(), 2u);
  for (const TDialogRequest& r : asked) {
    EXPECT_EQ(r.Kind, TDialogRequest::OpenFile);
    EXPECT_EQ(r.Title, "Open Dialog");
    EXPECT_EQ(r.Filter, "*.mp3");
    EXPECT_EQ(r.StartFolder, ".");
    // Neither the property nor the incoming value gave a name, so the dialog opens with none.
    EXPECT_EQ(r.FileName, "");
  }
}

// The pin comes before the property and the property before the incoming value. Unlike title,
// filter and start folder, the file name is looked up again at each Execute, so changes made after
// the first one do reach the dialog. The answer stays empty throughout, which makes each call a
// cancel; just the requests matter here.
TEST_F(OpenDialog, InitialFileNameFromPinPropertyOrIncomingValue) {
  TQVODialog dialog;
  const TLink execute = LinkTo<&TQVODialog::Execute>(&dialog);
  TData v = TextValue("incoming.mp3");
  FireEvent(execute, v);
  dialog.FileName = "property.mp3";
  // Filled again so that the incoming value really competes with the property.
  v = TextValue("incoming.mp3");
  FireEvent(execute, v);
  Source pin{TextValue("pin.mp3")};
  Connect<&Source::Answer>(dialog.FileNamePin, &pin);
  FireEvent(execute, v);
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[0].FileName, "incoming.mp3");
  EXPECT_EQ(asked[1].FileName, "property.mp3");
  EXPECT_EQ(asked[2].FileName, "pin.mp3");
}

}  // namespace
