#include "engine/convert.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

int32_t ParseInteger(const std::string& text) {
  size_t i = 0;
  bool negative = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    i = 1;
  }
  uint32_t value = 0;  // unsigned so that overflow wraps without UB
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    value = value * 10u + static_cast<uint32_t>(text[i] - '0');
  if (negative) value = 0u - value;
  return static_cast<int32_t>(value);
}

namespace {
int DigitValue(char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (hex && c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (hex && c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

TNumberCheck ParseWholeNumber(std::string_view text, TNumberSyntax syntax, int64_t min, int64_t max,
                              int64_t& value) {
  bool negative = false;
  bool hex = false;
  size_t at = 0;
  const bool box = syntax == TNumberSyntax::NumberBox;
  if (box && !text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    at = 1;
  } else if (box && !text.empty() && text[0] == '$') {
    hex = true;
    at = 1;
  } else if (syntax != TNumberSyntax::Digits && text.size() >= 2 && text[0] == '0' &&
             (text[1] == 'x' || text[1] == 'X')) {
    hex = true;
    at = 2;
  }
  if (at >= text.size()) return TNumberCheck::NotANumber;
  // The magnitude stops growing past every 64-bit bound, so a number of a
  // thousand digits is as far out as one of twenty; the digits are still
  // checked to the end.
  constexpr uint64_t kBeyond = uint64_t{1} << 63;
  uint64_t magnitude = 0;
  const uint64_t base = hex ? 16 : 10;
  for (; at < text.size(); ++at) {
    const int digit = DigitValue(text[at], hex);
    if (digit < 0) return TNumberCheck::NotANumber;
    if (magnitude > kBeyond / base) magnitude = kBeyond + 1;
    else magnitude = std::min(magnitude * base + uint64_t(digit), kBeyond + 1);
  }
  bool below = false, above = false;
  int64_t number = 0;
  if (negative) {
    if (magnitude > kBeyond) below = true;
    else number = magnitude == kBeyond ? INT64_MIN : -int64_t(magnitude);
  } else {
    if (magnitude >= kBeyond) above = true;
    else number = int64_t(magnitude);
  }
  below = below || (!above && number < min);
  above = above || (!below && number > max);
  if (below || above) {
    value = below ? min : max;
    return TNumberCheck::OutOfRange;
  }
  value = number;
  return TNumberCheck::Valid;
}

double ParseReal(const std::string& text) {
  if (text.empty()) return 0.0;
  size_t i = 0;
  bool negative = false;
  if (text[0] == '-') {
    negative = true;
    i = 1;
  }
  double r = 0.0;
  double scale = 1.0;
  bool fraction = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      const int digit = c - '0';
      if (!fraction) {
        r = r * 10.0 + digit;
      } else {
        scale = scale * 0.1;
        r = r + digit * scale;
      }
    } else if (c == '.') {
      if (fraction) break;
      fraction = true;
    } else if (c == 'e' || c == 'E') {
      r = r * std::pow(10.0, ParseInteger(text.substr(i + 1)));
      break;
    }
  }
  return negative ? -r : r;
}

std::string RealToText(double r) {
  if (r == 0.0) return "0";
  if (std::isnan(r)) return "NAN";
  if (std::isinf(r)) return r < 0 ? "-INF" : "INF";
  // %.14e rounds the magnitude to 15 significant digits and tells where the
  // point belongs; the digits are then laid out without an exponent.
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(r));
  std::string digits;
  const char* p = buffer;
  for (; *p && *p != 'e'; ++p)
    if (*p != '.') digits += *p;
  const int exponent = std::atoi(p + 1);

  std::string integerPart;
  std::string fractionPart;
  if (exponent >= 0) {
    const size_t intDigits = static_cast<size_t>(exponent) + 1;
    if (intDigits >= digits.size()) {
      integerPart = digits + std::string(intDigits - digits.size(), '0');
    } else {
      integerPart = digits.substr(0, intDigits);
      fractionPart = digits.substr(intDigits);
    }
  } else {
    integerPart = "0";
    fractionPart = std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
  }
  while (!fractionPart.empty() && fractionPart.back() == '0') fractionPart.pop_back();

  std::string result = r < 0 ? "-" : "";
  result += integerPart;
  if (!fractionPart.empty()) result += "." + fractionPart;
  return result;
}

int32_t RoundHalfEven(double r) {
  // The default rounding mode is to-nearest-even.
  const double rounded = std::nearbyint(r);
  if (!(std::fabs(rounded) < 9.2e18)) return INT32_MIN;
  return static_cast<int32_t>(
      static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(rounded))));
}

std::string IntegerToText(int32_t i) { return std::to_string(i); }
