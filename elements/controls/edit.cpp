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

}  // namespace

bool ParseEditInteger(const std::string& text, int32_t& value) {
  int64_t number = 0;
  if (ParseWholeNumber(text, TNumberSyntax::NumberBox, INT32_MIN, INT32_MAX, number) !=
      TNumberCheck::Valid)
    return false;
  value = int32_t(number);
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
  int64_t number = 0;
  switch (ParseWholeNumber(text, TNumberSyntax::NumberBox, MinValue, MaxValue, number)) {
    case TNumberCheck::NotANumber: return TCheck::NotANumber;
    case TNumberCheck::OutOfRange: return TCheck::OutOfRange;
    case TNumberCheck::Valid: break;
  }
  MakeInteger(out, int32_t(number));
  return TCheck::Valid;
}

std::string TQVEdit::IntoRange(const std::string& text) const {
  int64_t number = 0;
  if (DataType == TDataType::Integer &&
      ParseWholeNumber(text, TNumberSyntax::NumberBox, MinValue, MaxValue, number) ==
          TNumberCheck::OutOfRange)
    return std::to_string(number);  // the nearer end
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
