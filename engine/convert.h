#pragma once
// The text and real conversions every element shares. They work on bytes,
// which is exact for the ASCII digits and signs they look at.

#include <cstdint>
#include <string>

// Optional single sign, then decimal digits up to the first non-digit;
// nothing is skipped, no digits gives 0, arithmetic wraps at 32 bits.
int32_t ParseInteger(const std::string& text);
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
