#include <QLineEdit>

#include <atomic>
#include <thread>

#include "elements/controls/edit.h"
#include "tests/elements/controls/control_fixture.h"

namespace {

// One parser input with its expected outcome; value is compared only when valid is true.
struct TParseCase {
  const char* text;
  bool valid;
  int32_t value;
};

// Numbers that fit 32 bits are what they write; digits that would wrap
// make no number at all, however many there are.
TEST(EditInteger, ParsesTheFourFormsAndNeverWraps) {
  // clang-format off
  const TParseCase cases[] = {
      {"0", true, 0},           {"012", true, 12},         {"$FF", true, 255},
      {"$fF", true, 255},       {"0xff", true, 255},       {"0X1A", true, 26},
      {"-7", true, -7},         {"+5", true, 5},           {"-0", true, 0},
      {"2147483647", true, INT32_MAX},  {"-2147483648", true, INT32_MIN},
      {"+2147483647", true, INT32_MAX}, {"$7FFFFFFF", true, INT32_MAX},
      {"0x7fffffff", true, INT32_MAX},  {"00000000000000000000000042", true, 42},
      {"2147483648", false, 0},         {"-2147483649", false, 0},
      {"4294967295", false, 0},         {"4294967297", false, 0},
      {"99999999999999999999", false, 0}, {"-99999999999999999999", false, 0},
      {"$FFFFFFFF", false, 0},  {"$100000001", false, 0},  {"0x100000006", false, 0},
      {"0x80000000", false, 0}, {"18446744073709551617", false, 0},
      {"0x", false, 0},
      {"$", false, 0},          {"-", false, 0},           {"+", false, 0},
      {"", false, 0},           {"12a", false, 0},         {" 1", false, 0},
      {"0x1g", false, 0},       {"-$5", false, 0},         {"-0x5", false, 0},
      {"1x", false, 0},         {"$-1", false, 0},         {"0x-1", false, 0},
  };
  // clang-format on
  for (const TParseCase& c : cases) {
    int32_t value = 12345;
    EXPECT_EQ(ParseEditInteger(c.text, value), c.valid) << c.text;
    if (c.valid) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

class EditTest : public ControlTest {
 protected:
  // Creates a number box with every property and link set before Init, so events fired during Init
  // would be logged too. OnEnter and OnKeyDown are linked only on request because their presence
  // changes what Return does. ClearAfterEnter is on for each box made here.
  TQVEdit* MakeBox(const std::string& text, bool withEnter = false, bool withKeys = false,
                   int32_t min = INT32_MIN, int32_t max = INT32_MAX) {
    TQVEdit* edit = Add<TQVEdit>();
    edit->Text = text;
    edit->MinValue = min;
    edit->MaxValue = max;
    edit->Left = 10;
    edit->Top = 10;
    edit->Width = 120;
    edit->Height = 25;
    edit->Ctl3D = 0;
    edit->Alignment = 2;
    edit->ClearAfterEnter = 1;
    Connect<&TRecorder::Receive>(edit->OnChange, Recorder("change"));
    if (withKeys) Connect<&TRecorder::Receive>(edit->OnKeyDown, Recorder("key"));
    if (withEnter) Connect<&TRecorder::Receive>(edit->OnEnter, Recorder("enter"));
    edit->Init();
    box = static_cast<QLineEdit*>(edit->Control());
    box->setFocus();
    return edit;
  }
  std::string Shown() const { return box->text().toStdString(); }
  // Gives the answered value as a string: "empty" for no value, bare digits for an integer, quotes
  // around a text. The quotes keep the text '6' apart from the number 6.
  static std::string ValueOf(TQVEdit* edit) {
    TData v;
    edit->Value(v);
    if (v.Kind == dtEmpty) return "empty";
    return v.Kind == dtInteger ? std::to_string(v.IntValue) : "'" + v.Text + "'";
  }
  void SetText(TQVEdit* edit, const std::string& text) {
    TData v = TextValue(text);
    edit->SetText(v);
  }

  // Set by MakeBox and null before; tests that create their own edit use a local pointer instead.
  QLineEdit* box = nullptr;
};

TEST_F(EditTest, InitialTextFiresNothingAndIsTheLastValidText) {
  TQVEdit* edit = MakeBox("6");
  EXPECT_EQ(Shown(), "6");
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(ValueOf(edit), "6");
}

// The digits are appended to the initial 0, so the texts are "01" and "012" while the events carry
// 1 and 12. The letter must restore both text and caret and fire nothing.
TEST_F(EditTest, TypingDigitsFiresEachNumberAndALetterIsUndone) {
  MakeBox("0");
  QTest::keyClick(box, Qt::Key_End);
  QTest::keyClicks(box, "12");
  EXPECT_EQ(log, (Log{"change 1", "change 12"}));
  QTest::keyClick(box, Qt::Key_A);
  EXPECT_EQ(Shown(), "012");
  EXPECT_EQ(box->cursorPosition(), 3);
  EXPECT_EQ(log, (Log{"change 1", "change 12"}));
  // The box goes on working after an undo.
  QTest::keyClicks(box, "3");
  EXPECT_EQ(log.back(), "change 123");
}

TEST_F(EditTest, AnInvalidKeyInTheMiddleRestoresTheCaret) {
  MakeBox("0");
  QTest::keyClick(box, Qt::Key_End);
  QTest::keyClicks(box, "45");  // "045", caret 3
  // Two steps left put the caret at 1, so the rejected letter lands inside the text. The undo
  // brings back position 3, not 1.
  QTest::keyClick(box, Qt::Key_Left);
  QTest::keyClick(box, Qt::Key_Left);
  QTest::keyClicks(box, "z");
  EXPECT_EQ(Shown(), "045");
  EXPECT_EQ(box->cursorPosition(), 3);  // where the last valid text left it
}

TEST_F(EditTest, EmptyingTheBoxShowsZeroWithoutFiring) {
  TQVEdit* edit = MakeBox("45");
  QTest::keyClick(box, Qt::Key_End);
  QTest::keyClick(box, Qt::Key_Backspace);
  EXPECT_EQ(log, (Log{"change 4"}));
  // Removing the last digit makes the box put "0" in place of the empty text, and that replacement
  // is silent.
  QTest::keyClick(box, Qt::Key_Backspace);
  EXPECT_EQ(Shown(), "0");
  EXPECT_EQ(log, (Log{"change 4"}));
  EXPECT_EQ(ValueOf(edit), "0");
  // The next keystroke fires again.
  QTest::keyClicks(box, "8");
  EXPECT_EQ(log.back(), "change 8");
}

// A lone sign is the start of a number, so it is neither undone nor reported. Asking for the value
// must not alter the text either, hence the second look at what is shown.
TEST_F(EditTest, ASignAloneStaysVisibleAndAnswersEmpty) {
  TQVEdit* edit = MakeBox("5");
  box->selectAll();
  QTest::keyClicks(box, "-");
  EXPECT_EQ(Shown(), "-");
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(ValueOf(edit), "empty");
  EXPECT_EQ(Shown(), "-");
  QTest::keyClicks(box, "7");
  EXPECT_EQ(log, (Log{"change -7"}));
  EXPECT_EQ(ValueOf(edit), "-7");
}

TEST_F(EditTest, HexadecimalTextsGiveTheirValueAndStayAsTyped) {
  const std::pair<const char*, const char*> cases[] = {
      {"$FF", "255"}, {"0xff", "255"}, {"0X1A", "26"}};
  TQVEdit* edit = MakeBox("0");
  for (const auto& [text, value] : cases) {
    log.clear();
    SetText(edit, text);
    EXPECT_EQ(Shown(), text);
    EXPECT_EQ(log, (Log{std::string("change ") + value})) << text;
    EXPECT_EQ(ValueOf(edit), value) << text;
  }
  // Typed key by key, "0x" is the beginning of a number and fires nothing.
  log.clear();
  box->selectAll();
  QTest::keyClicks(box, "0x1A");
  EXPECT_EQ(log, (Log{"change 0", "change 1", "change 26"}));
}

TEST_F(EditTest, IncompleteNumbersAnswerEmptyUntilTheyAreNumbers) {
  TQVEdit* edit = MakeBox("9");
  for (const char* text : {"$", "0x", "+"}) {
    SetText(edit, text);
    EXPECT_EQ(Shown(), text);
    EXPECT_EQ(ValueOf(edit), "empty") << text;
  }
  EXPECT_TRUE(log.empty());
}

TEST_F(EditTest, SetTextNotifiesKeepsTheCaretAndIsValidatedToo) {
  TQVEdit* edit = MakeBox("1234");
  box->setCursorPosition(2);
  SetText(edit, "5678");
  EXPECT_EQ(box->cursorPosition(), 2);
  // The same text again still notifies, as the system's control does.
  SetText(edit, "5678");
  EXPECT_EQ(log, (Log{"change 5678", "change 5678"}));
  // A non-number is undone like a keystroke.
  SetText(edit, "abc");
  EXPECT_EQ(Shown(), "5678");
  EXPECT_EQ(log.size(), 2u);
}

// With TextPin linked, its answer 77 replaces the 55 passed in.
TEST_F(EditTest, SetTextReadsThePinBeforeTheIncomingValue) {
  struct TSource : TElement {
    void Answer(TData& v) { MakeText(v, "77"); }
  };
  TQVEdit* edit = MakeBox("1");
  auto* source = scheme->Add<TSource>();
  Connect<&TSource::Answer>(edit->TextPin, source);
  SetText(edit, "55");
  EXPECT_EQ(Shown(), "77");
}

TEST_F(EditTest, EnterWithOnEnterFiresConsumesAndClears) {
  TQVEdit* edit = MakeBox("42", true, true);
  QTest::keyClick(box, Qt::Key_Return);
  EXPECT_EQ(log, (Log{"enter 42"}));  // no OnChange for the clearing, no key
  EXPECT_EQ(Shown(), "");
  // The cleared box is re-armed: typing fires again.
  QTest::keyClicks(box, "3");
  EXPECT_EQ(log.back(), "change 3");
  // An incomplete number is not entered, but the key is still consumed.
  log.clear();
  SetText(edit, "-");
  QTest::keyClick(box, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(Shown(), "-");
}

// Built without MakeBox, which would turn ClearAfterEnter on.
TEST_F(EditTest, EnterWithoutClearAfterEnterKeepsTheText) {
  TQVEdit* edit = Add<TQVEdit>();
  edit->Text = "8";
  Connect<&TRecorder::Receive>(edit->OnEnter, Recorder("enter"));
  edit->Init();
  auto* line = static_cast<QLineEdit*>(edit->Control());
  QTest::keyClick(line, Qt::Key_Return);
  EXPECT_EQ(log, (Log{"enter 8"}));
  EXPECT_EQ(line->text(), "8");
}

// ClearAfterEnter is on here too, but without an OnEnter link Return clears nothing: it is
// reported as key 13 and still reaches Qt's own returnPressed signal.
TEST_F(EditTest, EnterWithoutOnEnterIsAnOrdinaryKey) {
  MakeBox("42", false, true);
  bool returnPressed = false;
  QObject::connect(box, &QLineEdit::returnPressed, [&] { returnPressed = true; });
  QTest::keyClick(box, Qt::Key_Return);
  EXPECT_EQ(log, (Log{"key 13"}));
  EXPECT_EQ(Shown(), "42");
  EXPECT_TRUE(returnPressed);
}

// Unlike a number box, a text box reports every change, including the one to an empty text, and
// stays empty without a "0" being put back.
TEST_F(EditTest, TextBoxTakesAnyTextIncludingNone) {
  TQVEdit* edit = Add<TQVEdit>();
  edit->DataType = TQVEdit::TDataType::Text;
  edit->Text = "0";
  Connect<&TRecorder::Receive>(edit->OnChange, Recorder("change"));
  edit->Init();
  auto* line = static_cast<QLineEdit*>(edit->Control());
  QTest::keyClick(line, Qt::Key_End);
  QTest::keyClicks(line, "a");
  QTest::keyClick(line, Qt::Key_Backspace);
  QTest::keyClick(line, Qt::Key_Backspace);
  EXPECT_EQ(log, (Log{"change '0a'", "change '0'", "change ''"}));
  EXPECT_EQ(line->text(), "");
  TData v;
  edit->Value(v);
  EXPECT_EQ(v.Kind, dtText);
  EXPECT_EQ(v.Text, "");
}

// The '1' key held in a box bounded at 2000: each press types a '1', and
// the one that would pass the bound is undone like a letter.
TEST_F(EditTest, AKeystrokeBeyondTheRangeIsUndoneLikeANonNumber) {
  TQVEdit* edit = MakeBox("20", false, false, -50, 2000);
  QTest::keyClick(box, Qt::Key_End);
  // The first press gives 201. Each later one would give 2011, above 2000, and is undone, so six
  // presses leave a single event.
  for (int i = 0; i < 6; ++i) QTest::keyClick(box, Qt::Key_1);
  EXPECT_EQ(Shown(), "201");
  EXPECT_EQ(box->cursorPosition(), 3);
  EXPECT_EQ(log, (Log{"change 201"}));
  EXPECT_EQ(ValueOf(edit), "201");
  // The ends themselves are taken, below them too; past the lower end is
  // undone the same way.
  box->selectAll();
  QTest::keyClicks(box, "2000");
  EXPECT_EQ(log.back(), "change 2000");
  box->selectAll();
  // "-" is incomplete, -5 and -50 are in range, and -509 falls below -50, so the 9 is undone.
  QTest::keyClicks(box, "-509");
  EXPECT_EQ(Shown(), "-50");
  EXPECT_EQ(log.back(), "change -50");
  // Hexadecimal texts are numbers like the others.
  box->selectAll();
  // $7D1 is 2001, one past the upper end, so the last digit goes and $7D, which is 125, remains.
  QTest::keyClicks(box, "$7D1");
  EXPECT_EQ(Shown(), "$7D");
  EXPECT_EQ(ValueOf(edit), "125");
}

// A text set from outside is not the user's keystroke to undo: a number
// beyond the range becomes the nearer end, and notifies with it.
TEST_F(EditTest, ATextFromOutsideIsBroughtIntoTheRange) {
  struct Case {
    const char* text;
    const char* shown;
  };
  const Case cases[] = {{"100000", "2000"}, {"99999999", "2000"},
                        {"$FFFF", "2000"},  {"99999999999999999999", "2000"},
                        {"-7", "1"},        {"-99999999999999999999", "1"},
                        {"1999", "1999"},   {"abc", "1999"}};
  TQVEdit* edit = MakeBox("99999", false, false, 1, 2000);
  EXPECT_EQ(Shown(), "2000");  // the initial text too
  EXPECT_EQ(ValueOf(edit), "2000");
  for (const Case& c : cases) {
    log.clear();
    SetText(edit, c.text);
    EXPECT_EQ(Shown(), c.shown) << c.text;
    if (std::string(c.text) != "abc") {
      EXPECT_EQ(log, (Log{std::string("change ") + c.shown})) << c.text;
    }
  }
  // Emptied, the box shows the value of the range nearest to 0.
  log.clear();
  box->selectAll();
  QTest::keyClick(box, Qt::Key_Backspace);
  EXPECT_EQ(Shown(), "1");
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(ValueOf(edit), "1");
  // A text box has no range.
  TQVEdit* text = Add<TQVEdit>();
  text->DataType = TQVEdit::TDataType::Text;
  text->MaxValue = 5;
  text->Text = "123456";
  text->Init();
  EXPECT_EQ(static_cast<QLineEdit*>(text->Control())->text(), "123456");
}

TEST_F(EditTest, StylesAndLimits) {
  TQVEdit* edit = Add<TQVEdit>();
  edit->MaxLength = 3;
  edit->Password = 1;
  edit->Alignment = 1;
  edit->Text = "1";
  edit->Init();
  auto* line = static_cast<QLineEdit*>(edit->Control());
  EXPECT_EQ(line->echoMode(), QLineEdit::Password);
  EXPECT_TRUE(line->alignment() & Qt::AlignRight);
  QTest::keyClick(line, Qt::Key_End);
  // MaxLength 3 leaves room for two more characters after the initial 1, so 4 and 5 are dropped.
  QTest::keyClicks(line, "2345");
  EXPECT_EQ(line->text(), "123");

  TQVEdit* fixed = Add<TQVEdit>();
  fixed->ReadOnly = 1;
  fixed->Text = "5";
  Connect<&TRecorder::Receive>(fixed->OnChange, Recorder("change"));
  fixed->Init();
  auto* readOnly = static_cast<QLineEdit*>(fixed->Control());
  QTest::keyClicks(readOnly, "9");
  EXPECT_EQ(readOnly->text(), "5");
  EXPECT_TRUE(log.empty());
  // MaxLength was not set on this box, which leaves Qt's default limit.
  EXPECT_EQ(readOnly->maxLength(), 32767);
}

}  // namespace

namespace {

// A worker sets the text and reads it back while the main thread waits. The single event shows
// that the change was reported once.
TEST_F(EditTest, AWorkerThreadSetsAndReadsThroughTheGuiThread) {
  TQVEdit* edit = Add<TQVEdit>();
  edit->DataType = TQVEdit::TDataType::Text;
  edit->Text = "0";
  Connect<&TRecorder::Receive>(edit->OnChange, Recorder("change"));
  edit->Init();
  std::atomic<bool> done{false};
  TData read;
  std::thread worker([&] {
    TData count = TextValue("17");
    edit->SetText(count);
    edit->Value(read);
    done = true;
  });
  // Waiting this way keeps the main thread's event loop turning while the worker makes its calls;
  // an immediate join would stop it.
  EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 20000));
  worker.join();
  EXPECT_EQ(static_cast<QLineEdit*>(edit->Control())->text(), "17");
  // Read only after the join, so the worker has finished writing it.
  EXPECT_EQ(read.Text, "17");
  EXPECT_EQ(log, (Log{"change '17'"}));
}

}  // namespace
