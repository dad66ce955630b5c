#pragma once
// A single-line number (or text) box that never leaves a non-number behind.
//
// Contract of the integer box
// - Every change of the text, every pull of Value and every Enter validates
//   the text. A keystroke that cannot lead to a number is undone at once
//   (the last valid text and its caret come back); an emptied box shows "0";
//   the beginning of a number ("-", "+", "$", "0x") stays visible but has no
//   value, so Value answers empty for it.
// - OnChange fires the value of every change that gives one, except the
//   initial text and the box's own corrections: the element disarms itself
//   before it changes the text and the change notification re-arms it.
// - Setting the text always notifies, even when it is the same text, as
//   the system's edit control does.
// - Enter with OnEnter connected is consumed: a valid text fires OnEnter and
//   (with ClearAfterEnter) empties the box without OnChange.
// - Range: an integer box takes only numbers from MinValue to MaxValue. A
//   keystroke that makes a number outside them is undone like one that
//   makes no number; a text set from outside (the initial Text, SetText)
//   that is a number outside them is replaced by the nearer end, so a
//   value beyond the range never reaches a chain. An emptied box shows the
//   range's value nearest to 0. The whole 32-bit range by default. (A lower
//   end above 0 would undo the first digits of numbers on their way to it:
//   lower ends are meant to be 0 or below.) Numbers never wrap: digits
//   that would take a number past 32 bits are out of every range, so a
//   box without a range of its own still stops at the 32-bit ends.
//
// Threads: the box lives on the GUI thread. SetText and Value, which frame
// chains may reach from a worker, run there: a call from another thread
// waits for the GUI thread to do it (and Value answers empty when the
// program is shutting down).

#include <QLineEdit>

#include <cstdint>
#include <string>

#include "engine/win/win_element.h"

// The integer validator: the text, lower-cased in ASCII, is "$" and hex
// digits, a sign and decimal digits, "0x" and hex digits, or decimal digits
// (ParseWholeNumber's number box forms), of a number that fits 32 bits.
// False for anything else, the empty text and every number that would
// wrap included ("2147483648", "$FFFFFFFF", "0x100000006").
bool ParseEditInteger(const std::string& text, int32_t& value);

class TQVEdit : public TQVWin {
 public:
  enum class TDataType : uint8_t { Integer, Text };

  explicit TQVEdit(QWidget* parent);

  TDataType DataType = TDataType::Integer;
  uint8_t Password = 0;
  uint8_t ClearAfterEnter = 0;
  std::string Text;  // the initial contents
  uint8_t ReadOnly = 0;
  uint8_t Alignment = 0;  // 0 left, 1 right, 2 centre
  int32_t MaxLength = 0;  // 0: the largest the control takes
  // The numbers an integer box takes (set before Init; MinValue <= MaxValue).
  int32_t MinValue = INT32_MIN;
  int32_t MaxValue = INT32_MAX;

  TLink TextPin;  // read by SetText: the pin, else the incoming value
  TLink OnEnter;
  TLink OnChange;

  // Replaces the text, keeping the caret where it was; notifies like any
  // other change.
  void SetText(TData& v);
  // The validated value, or empty while the text is no number (correcting
  // the box on the way).
  void Value(TData& v);

  void Init() override;

 protected:
  void DoKeyDown(int32_t& key) override;

 private:
  enum class TCheck : uint8_t { Valid, OutOfRange, NotANumber };
  // Validation with correction; true with the value in `out`.
  bool Validate(TData& out);
  TCheck Check(const std::string& text, TData& out) const;
  // `text` itself, or the nearer end of the range when it is an integer
  // outside it.
  std::string IntoRange(const std::string& text) const;
  void SetBoxText(const QString& text);
  void TextChanged();

  QLineEdit* box_;
  QString last_valid_;
  int last_caret_ = 0;
  bool armed_ = false;
};
