#pragma once
// The text and real conversions every element shares. They work on bytes,
// which is exact for the ASCII digits and signs they look at.

#include <cstdint>
#include <string>
#include <string_view>

// Optional single sign, then decimal digits up to the first non-digit;
// nothing is skipped, no digits gives 0, arithmetic wraps at 32 bits. The
// conversion of a text value inside the chains; what a person types or
// writes is read by ParseWholeNumber instead.
int32_t ParseInteger(const std::string& text);

// How a whole number a person types or writes may look.
enum class TNumberSyntax : uint8_t {
  Digits,      // decimal digits only
  DigitsOr0x,  // also "0x" (or "0X") and hexadecimal digits
  NumberBox,   // a number box's forms: an optional "+" or "-" and decimal
               // digits, or "$" or "0x" and hexadecimal digits; letters in
               // either case
};
enum class TNumberCheck : uint8_t {
  Valid,
  OutOfRange,  // a number, but below `min` or above `max`
  NotANumber,  // not of the syntax as a whole (the empty text included)
};

// The one reading of every number the program takes from a person: number
// boxes, presets, the command line. The whole text must be the number:
// nothing is skipped and nothing may follow. Digits never wrap: a number
// beyond `min` or `max`, however many digits it has, is OutOfRange, with
// `value` set to the nearer end (what a box shows for a text set from
// outside). Valid: `value` is the number. NotANumber: `value` unchanged.
// Hexadecimal digits are the number they write ("$FFFFFFFF" is 4294967295,
// not -1).
TNumberCheck ParseWholeNumber(std::string_view text, TNumberSyntax syntax, int64_t min, int64_t max,
                              int64_t& value);
// Digits and one decimal point, "e" ends the scan with a power of ten, a
// leading "-" negates, everything else (including "+" and ",") is skipped.
double ParseReal(const std::string& text);
// 15 significant digits in plain positional notation, never an exponent,
// trailing fraction zeros removed; 0 gives "0".
std::string RealToText(double r);
// Round half to even, wrapping into 32 bits like the integer parse does. A
// value too large for 64 bits (or NaN) gives INT32_MIN.
int32_t RoundHalfEven(double r);
std::string IntegerToText(int32_t i);
