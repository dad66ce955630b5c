// The math element: operand reading, extended precision, rounding, errors.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "elements/logic/math.h"
#include "tests/elements/logic/logic_fixture.h"

namespace {

using Math = LogicTest;
using V = std::vector<std::string>;

// One calculation: op1 and op2 fill the element's properties, while `in` is the value that arrives
// with the event.
struct Row {
  uint8_t op;
  double op1, op2;
  uint8_t resultType;
  TData in;
  std::string expected;  // what OnResult carries, or "error"
};

// The rows also pin down where operands come from: an incoming 5 replaces Op1, giving 5 - 1 = 4,
// while an empty value leaves the property in force, giving 7 / 2. Result type 0 rounds to an
// integer, 1 keeps the real.
TEST_F(Math, OperationsAndRounding) {
  const std::vector<Row> rows = {
      {TQVMath::opSubtract, 0, 1, 0, IntegerValue(5), "i:4"},
      {TQVMath::opMultiply, 0, 1, 0, RealValueOf(2.5), "i:2"},  // half to even
      {TQVMath::opMultiply, 0, 1, 0, RealValueOf(3.5), "i:4"},
      {TQVMath::opMultiply, 0, 1, 0, RealValueOf(-2.5), "i:-2"},
      {TQVMath::opDivide, 7, 2, 0, Empty(), "i:4"},
      {TQVMath::opDivide, 7, 2, 1, Empty(), "r:3.5"},
      {TQVMath::opAdd, 0, 0, 0, Empty(), "i:0"},  // nothing anywhere: 0 + 0
      {TQVMath::opDivide, 0, 0, 0, Empty(), "error"},
      {TQVMath::opDivide, 5, 0, 1, TextValue("abc"), "error"},
      {TQVMath::opAdd, 0, 0, 1, TextValue("1.25"), "r:1.25"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.op) + " " + Describe(row.in));
    TQVMath math;
    math.OpType = row.op;
    math.Op1 = row.op1;
    math.Op2 = row.op2;
    math.ResultType = row.resultType;
    math.SetDefault(0);
    Spy result, error;
    Connect<&Spy::Take>(math.OnResult, &result);
    Connect<&Spy::Take>(math.OnError, &error);
    // A copy, since FireEvent needs a record that receivers may change and the rows are const.
    TData v = row.in;
    FireEvent(LinkTo<&TQVMath::Do>(&math), v);
    if (row.expected == "error") {
      EXPECT_TRUE(result.got.empty());
      // OnError fires once with an empty value, even when text such as "abc" came in.
      EXPECT_EQ(error.got, (V{"empty"}));
    } else {
      EXPECT_EQ(result.got, (V{row.expected}));
      EXPECT_TRUE(error.got.empty());
    }
  }
}

TEST_F(Math, SumIsFormedInExtendedPrecision) {
  // 1 + (2^-53 + 2^-105): a double sum rounds straight up to 1 + 2^-52. The
  // 64-bit mantissa of the extended format first drops the 2^-105, leaving
  // the exact midpoint 1 + 2^-53, which the store then rounds to even: 1.
  TQVMath math;
  math.OpType = TQVMath::opAdd;
  math.ResultType = 1;
  math.Op1 = 1.0;
  // DBL_EPSILON is 2^-52, so this is exactly 2^-53 + 2^-105. The event below carries an empty
  // value, which leaves both operands to the properties.
  math.Op2 = std::ldexp(1.0 + DBL_EPSILON, -53);
  TData v;
  FireEvent(LinkTo<&TQVMath::Do>(&math), v);
  TData answer;
  PullData(LinkTo<&TQVMath::Result>(&math), answer);
  EXPECT_EQ(answer.RealValue, 1.0);
}

TEST_F(Math, DivisionByZeroUntilTheNextSuccessOrClear) {
  TQVMath math;
  math.OpType = TQVMath::opDivide;
  math.SetDefault(0);
  // The divisor comes from the pin, so the incoming value serves as the dividend.
  Source divisor{IntegerValue(0)};
  Connect<&Source::Answer>(math.Op2Pin, &divisor);
  const TLink doIt = LinkTo<&TQVMath::Do>(&math);
  const TLink result = LinkTo<&TQVMath::Result>(&math);
  TData answer;

  TData v = IntegerValue(9);
  FireEvent(doIt, v);
  PullData(result, answer);
  EXPECT_EQ(Describe(answer), "empty");

  divisor.answer = IntegerValue(2);
  // Set afresh because the first event may have changed the record.
  v = IntegerValue(9);
  FireEvent(doIt, v);
  PullData(result, answer);
  EXPECT_EQ(Describe(answer), "i:4");  // 4.5 to even

  divisor.answer = IntegerValue(0);
  // The dividend left in v does not matter here: the zero divisor alone causes the error.
  FireEvent(doIt, v);
  EXPECT_TRUE(math.HasError());
  FireEvent(LinkTo<&TQVMath::Clear>(&math), v);
  PullData(result, answer);
  EXPECT_EQ(Describe(answer), "i:0");

  // A new default shows at the next pull, with no calculation in between.
  math.ResultType = 1;
  math.SetDefault(1.5);
  PullData(result, answer);
  EXPECT_EQ(Describe(answer), "r:1.5");
}

}  // namespace
