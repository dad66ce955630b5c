/*
 * Runs a line edit whose text must stay an integer in range unless its type is Text. A user's edit
 * or a set text arrives at TextChanged, which has Validate either accept it, and then fires
 * OnChange, or put an acceptable text back. Code that changes the box on its own account clears
 * armed_ first, which mutes one notification. Value and Enter go through Validate too, so they can
 * also alter the box.
 */
#include "elements/controls/edit.h"

#include <QPalette>

#include <algorithm>

#include "elements/controls/hint_manager.h"
#include "engine/convert.h"
#include "engine/win/qt_convert.h"
#include "platform/process/gui_thread.h"

namespace {

constexpr int32_t kEnterKey = 13;
// The longest text QLineEdit takes.
constexpr int kLargestLength = 32767;

// An empty remainder fails, so a lone "$", "-" or "0x" is not a number. Hex letters must already
// be lower case.
bool AllDigits(const std::string& s, size_t from, bool hex) {
  if (from >= s.size()) return false;
  for (size_t i = from; i < s.size(); ++i) {
    const char c = s[i];
    const bool digit = c >= '0' && c <= '9';
    if (!digit && !(hex && c >= 'a' && c <= 'f')) return false;
  }
  return true;
}

// Needs digits that passed AllDigits. "1f" gives 1 * 16 + 15 = 31, and "ffffffff" wraps to -1.
int32_t HexValue(const std::string& s, size_t from) {
  uint32_t value = 0;  // unsigned: wraps at 32 bits without a range check
  for (size_t i = from; i < s.size(); ++i) {
    const char c = s[i];
    value = value * 16u + static_cast<uint32_t>(c <= '9' ? c - '0' : c - 'a' + 10);
  }
  return static_cast<int32_t>(value);
}

}  // namespace

// A sign goes with decimal digits only, so "-5" parses and "-$5" does not. Spaces are refused, and
// value is left alone on failure.
bool ParseEditInteger(const std::string& original, int32_t& value) {
  std::string text = original;
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (text.empty()) return false;
  if (text[0] == '$') {
    if (!AllDigits(text, 1, true)) return false;
    value = HexValue(text, 1);
    return true;
  }
  if (text[0] == '+' || text[0] == '-') {
    if (!AllDigits(text, 1, false)) return false;
    value = ParseInteger(text);
    return true;
  }
  if (text.size() >= 2 && text[0] == '0' && text[1] == 'x') {
    if (!AllDigits(text, 2, true)) return false;
    value = HexValue(text, 2);
    return true;
  }
  if (!AllDigits(text, 0, false)) return false;
  value = ParseInteger(text);
  return true;
}

TQVEdit::TQVEdit(QWidget* parent) : TQVWin(parent) {
  InstallProcessHintManager();
  box_ = new QLineEdit(parent);
  SetControl(box_);
}

void TQVEdit::Init() {
  box_->setEchoMode(Password ? QLineEdit::Password : QLineEdit::Normal);
  box_->setReadOnly(ReadOnly != 0);
  Qt::Alignment horizontal = Qt::AlignLeft;
  if (Alignment == 1) horizontal = Qt::AlignRight;
  else if (Alignment == 2) horizontal = Qt::AlignHCenter;
  box_->setAlignment(horizontal | Qt::AlignVCenter);
  TQVWin::Init();
  // The box's face is drawn in the Base role.
  QPalette palette = box_->palette();
  palette.setColor(QPalette::Base, ToQColor(Color));
  box_->setPalette(palette);
  // Zero or a negative MaxLength means no limit of its own.
  box_->setMaxLength(MaxLength > 0 ? std::min(MaxLength, kLargestLength) : kLargestLength);
  QObject::connect(box_, &QLineEdit::textChanged, [this] { TextChanged(); });
  SetBoxText(ToQString(IntoRange(Text)));
  // Read back from the box, since the maximum length may have cut Text short.
  last_valid_ = box_->text();
}

void TQVEdit::SetBoxText(const QString& text) {
  if (box_->text() == text) TextChanged();  // the system notifies every set
  else box_->setText(text);
}

void TQVEdit::TextChanged() {
  TData value;
  // While disarmed, Validate is not run at all, so the box and last_valid_ stay as the caller set
  // them.
  if (armed_ && Validate(value)) FireEvent(OnChange, value);
  armed_ = true;
}

TQVEdit::TCheck TQVEdit::Check(const std::string& text, TData& out) const {
  if (DataType == TDataType::Text) {
    MakeText(out, text);
    return TCheck::Valid;
  }
  int32_t number = 0;
  if (!ParseEditInteger(text, number)) return TCheck::NotANumber;
  if (number < MinValue || number > MaxValue) return TCheck::OutOfRange;
  MakeInteger(out, number);
  return TCheck::Valid;
}

// Both limits are allowed values; text that is no integer passes through unchanged.
std::string TQVEdit::IntoRange(const std::string& text) const {
  int32_t number = 0;
  if (DataType != TDataType::Integer || !ParseEditInteger(text, number)) return text;
  if (number < MinValue) return std::to_string(MinValue);
  if (number > MaxValue) return std::to_string(MaxValue);
  return text;
}

bool TQVEdit::Validate(TData& out) {
  const QString text = box_->text();
  const int caret = box_->cursorPosition();
  const std::string bytes = FromQString(text);
  const TCheck check = Check(bytes, out);
  if (check == TCheck::Valid) {
    last_valid_ = text;
    last_caret_ = caret;
    return true;
  }
  // The added "0" tests whether typing could go on: "-" becomes "-0" and stays without an event,
  // while "12a" becomes "12a0" and is undone.
  TData probe;
  // A number outside the range is undone (more digits only take a number
  // past the upper end further out), and so is what cannot begin a number.
  if (check == TCheck::OutOfRange || Check(bytes + "0", probe) == TCheck::NotANumber) {
    armed_ = false;
    SetBoxText(last_valid_);
    box_->setCursorPosition(std::min(last_caret_, static_cast<int>(box_->text().size())));
  } else if (text.isEmpty()) {
    armed_ = false;
    // With MinValue 5 an emptied box shows "5"; the result is still false, so nothing fires for
    // it.
    const QString zero = ToQString(IntoRange("0"));
    SetBoxText(zero);
    last_valid_ = zero;
  }
  return false;
}

void TQVEdit::SetText(TData& v) {
  if (!IsGuiThread()) {
    // v is captured by reference, so the lambda must have finished before this call returns.
    RunOnGuiThread([&] { SetText(v); });
    return;
  }
  const int caret = box_->cursorPosition();
  const std::string text = IntoRange(ReadText(v, TextPin, std::string()));
  SetBoxText(ToQString(text));
  // Setting text moves the caret to the end, so it is put back, limited to the new length.
  box_->setCursorPosition(std::min(caret, static_cast<int>(box_->text().size())));
}

void TQVEdit::Value(TData& v) {
  if (!IsGuiThread()) {
    if (!RunOnGuiThread([&] { Value(v); })) MakeEmpty(v);
    return;
  }
  TData value;
  if (Validate(value)) AssignValue(v, value);
  else MakeEmpty(v);
}

void TQVEdit::DoKeyDown(int32_t& key) {
  if (key != kEnterKey || !OnEnter.IsConnected()) {
    TQVWin::DoKeyDown(key);
    return;
  }
  TData value;
  if (Validate(value)) {
    FireEvent(OnEnter, value);
    if (ClearAfterEnter) {
      // Disarmed so that clearing fires no OnChange and an integer box is not refilled with zero
      // at once.
      armed_ = false;
      SetBoxText(QString());
    }
  }
  // Reached for invalid text as well, so Enter is replaced whether or not OnEnter fired.
  SubstituteKey(0);
}
