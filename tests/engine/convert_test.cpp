#include <gtest/gtest.h>

#include <cmath>

#include "engine/convert.h"
#include "engine/data.h"

namespace {

struct IntegerCase {
  TData value;
  int32_t expected;
};

TEST(Conversions, ToIntegerFollowsTheParseAndRoundingRules) {
  const IntegerCase cases[] = {
      {TextValue(""), 0},      {TextValue("abc"), 0},        {TextValue(" 7"), 0},
      {TextValue("+8"), 8},    {TextValue("-12x"), -12},     {TextValue("12abc"), 12},
      {TextValue("-"), 0},     {TextValue("4294967297"), 1},  // wraps at 32 bits
      {RealValueOf(2.5), 2},   {RealValueOf(3.5), 4},        {RealValueOf(-2.5), -2},
      {RealValueOf(-0.6), -1}, {IntegerValue(-5), -5},       {TData{}, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ToInteger(c.value), c.expected)
        << "kind " << int(c.value.Kind) << " '" << c.value.Text << "'";
}

// The reading of a person's numbers: the whole text, no wrap, the nearer
// end for a number out of range, each syntax its own forms only.
TEST(Conversions, WholeNumbersAreReadWholeAndNeverWrap) {
  using S = TNumberSyntax;
  using C = TNumberCheck;
  struct Case {
    const char* text;
    S syntax;
    int64_t min, max;
    C check;
    int64_t value;  // the number, or the nearer end
  };
  constexpr int64_t kLow = INT32_MIN, kHigh = INT32_MAX;
  const Case cases[] = {
      {"42", S::Digits, 0, 100, C::Valid, 42},
      {"0042", S::Digits, 0, 100, C::Valid, 42},
      {"101", S::Digits, 0, 100, C::OutOfRange, 100},
      {"99999999999999999999999999", S::Digits, 0, 100, C::OutOfRange, 100},
      {"0x10", S::Digits, 0, 100, C::NotANumber, 0},
      {"+5", S::Digits, 0, 100, C::NotANumber, 0},
      {"-5", S::Digits, 0, 100, C::NotANumber, 0},
      {"1e3", S::Digits, 0, 100, C::NotANumber, 0},
      {" 5", S::Digits, 0, 100, C::NotANumber, 0},
      {"5 ", S::Digits, 0, 100, C::NotANumber, 0},
      {"", S::Digits, 0, 100, C::NotANumber, 0},
      {"0xFFFFFFFF", S::DigitsOr0x, 0, 4294967295, C::Valid, 4294967295},
      {"0X1a", S::DigitsOr0x, 0, 4294967295, C::Valid, 26},
      {"0x100000000", S::DigitsOr0x, 0, 4294967295, C::OutOfRange, 4294967295},
      {"0x", S::DigitsOr0x, 0, 4294967295, C::NotANumber, 0},
      {"$10", S::DigitsOr0x, 0, 4294967295, C::NotANumber, 0},
      {"-2147483648", S::NumberBox, kLow, kHigh, C::Valid, kLow},
      {"2147483648", S::NumberBox, kLow, kHigh, C::OutOfRange, kHigh},
      {"-2147483649", S::NumberBox, kLow, kHigh, C::OutOfRange, kLow},
      {"-99999999999999999999", S::NumberBox, kLow, kHigh, C::OutOfRange, kLow},
      {"$FFFFFFFF", S::NumberBox, kLow, kHigh, C::OutOfRange, kHigh},
      {"$7fffffff", S::NumberBox, kLow, kHigh, C::Valid, kHigh},
      {"0x100000006", S::NumberBox, kLow, kHigh, C::OutOfRange, kHigh},
      {"-9223372036854775808", S::NumberBox, INT64_MIN, INT64_MAX, C::Valid, INT64_MIN},
      {"9223372036854775807", S::NumberBox, INT64_MIN, INT64_MAX, C::Valid, INT64_MAX},
      {"9223372036854775808", S::NumberBox, INT64_MIN, INT64_MAX, C::OutOfRange, INT64_MAX},
      {"-$5", S::NumberBox, kLow, kHigh, C::NotANumber, 0},
      {"--5", S::NumberBox, kLow, kHigh, C::NotANumber, 0},
      {"12abc", S::NumberBox, kLow, kHigh, C::NotANumber, 0},
  };
  for (const Case& c : cases) {
    int64_t value = 0;
    EXPECT_EQ(ParseWholeNumber(c.text, c.syntax, c.min, c.max, value), c.check) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
}

TEST(Conversions, ToRealParsesLeftToRight) {
  const std::pair<const char*, double> cases[] = {
      {"3.14abc", 3.14}, {"+1", 1.0}, {"1e-2", 0.01}, {"1,5", 15.0}, {"2e3", 2000.0},
      {"1.2.3", 1.2},    {"", 0.0},   {"-2.5", -2.5}, {"x-3", 3.0},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_DOUBLE_EQ(ToReal(TextValue(text)), expected) << text;
  EXPECT_DOUBLE_EQ(ToReal(IntegerValue(-7)), -7.0);
  EXPECT_DOUBLE_EQ(ToReal(TData{}), 0.0);
}

TEST(Conversions, RealToTextHasFifteenDigitsAndNoExponent) {
  const std::pair<double, const char*> cases[] = {
      {2.5, "2.5"},
      {100.0, "100"},
      {1.0 / 3.0, "0.333333333333333"},
      {1e20, "100000000000000000000"},
      {0.1, "0.1"},
      {-2.0, "-2"},
      {123456789.123456789, "123456789.123457"},
      {0.0, "0"},
      {1e-5, "0.00001"},
      {-0.000123, "-0.000123"},
  };
  for (const auto& [value, expected] : cases)
    EXPECT_EQ(ToText(RealValueOf(value)), expected) << value;
  EXPECT_EQ(ToText(IntegerValue(-42)), "-42");
  EXPECT_EQ(ToText(TData{}), "");
}

TEST(Conversions, TruthAndMinusOne) {
  EXPECT_TRUE(IsTruthy(TData{}));
  EXPECT_FALSE(IsTruthy(IntegerValue(0)));
  EXPECT_TRUE(IsTruthy(TextValue("0")));
  EXPECT_TRUE(IsTruthy(RealValueOf(0.0)));

  EXPECT_EQ(ToIntegerOrMinusOne(TextValue("")), -1);
  EXPECT_EQ(ToIntegerOrMinusOne(TextValue("x")), -1);
  EXPECT_EQ(ToIntegerOrMinusOne(TextValue("0")), 0);
  // The text "0" is a real zero, but "-0" counts as no number and gives -1.
  EXPECT_EQ(ToIntegerOrMinusOne(TextValue("-0")), -1);
  EXPECT_EQ(ToIntegerOrMinusOne(TextValue("12")), 12);
  EXPECT_EQ(ToIntegerOrMinusOne(RealValueOf(1.5)), 2);
  EXPECT_EQ(ToIntegerOrMinusOne(TData{}), -1);
}

}  // namespace
