#include "elements/logic/math.h"

#include "engine/convert.h"

void TQVMath::SetDefault(double value) {
  Default = value;
  result_ = value;
  error_ = false;
}

void TQVMath::Do(TData& v) {
  // long double is the 80-bit extended format on x86-64; the result is
  // rounded to a double only once, when it is stored.
  const long double a = ReadReal(v, Op1Pin, Op1);
  const long double b = ReadReal(v, Op2Pin, Op2);
  long double result = 0.0L;
  switch (OpType) {
    case opAdd: result = a + b; break;
    case opSubtract: result = a - b; break;
    case opMultiply: result = a * b; break;
    case opDivide:
      if (b == 0.0L) {
        error_ = true;
        result_ = Default;
        FireEmpty(OnError);
        return;
      }
      result = a / b;
      break;
    default:
      // An operation this element does not know leaves the result as it is.
      result = result_;
      break;
  }
  result_ = static_cast<double>(result);
  error_ = false;
  if (ResultType == 0) FireInteger(OnResult, RoundHalfEven(result_));
  else FireReal(OnResult, result_);
}

void TQVMath::Clear(TData&) {
  result_ = Default;
  error_ = false;
}

void TQVMath::Result(TData& v) {
  if (error_) MakeEmpty(v);
  else if (ResultType == 0) MakeInteger(v, RoundHalfEven(result_));
  else MakeReal(v, result_);
}
