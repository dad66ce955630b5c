#include "elements/logic/comparison.h"

#include <string>

#include "engine/text_utils.h"

namespace {
// Applies `type` to an ordering: `sign` is negative, zero or positive as the
// first operand is below, equal to or above the second; `equal` is the
// result of the kind's own equality test.
bool ByOrder(int sign, bool equal, uint8_t type) {
  switch (type) {
    case ctEqual: return equal;
    case ctLess: return sign < 0;
    case ctGreater: return sign > 0;
    case ctLessOrEqual: return sign <= 0;
    case ctGreaterOrEqual: return sign >= 0;
    case ctNotEqual: return !equal;
    default: return false;
  }
}

template <class T>
bool CompareNumbers(T a, T b, uint8_t type) {
  // Written out per type rather than through a sign so that a NaN real
  // compares false under every ordering and true under "not equal".
  switch (type) {
    case ctEqual: return a == b;
    case ctLess: return a < b;
    case ctGreater: return a > b;
    case ctLessOrEqual: return a <= b;
    case ctGreaterOrEqual: return a >= b;
    case ctNotEqual: return a != b;
    default: return false;
  }
}
}  // namespace

bool CompareValues(const TData& first, const TData& second, uint8_t type) {
  switch (first.Kind) {
    case dtEmpty: {
      const bool bothEmpty = second.Kind == dtEmpty;
      if (type == ctEqual) return bothEmpty;
      if (type == ctNotEqual) return !bothEmpty;
      return bothEmpty ? ByOrder(0, true, type) : false;
    }
    case dtInteger: return CompareNumbers<int32_t>(first.IntValue, ToInteger(second), type);
    case dtReal: return CompareNumbers<double>(first.RealValue, ToReal(second), type);
    case dtText: {
      const std::string other = ToText(second);
      return ByOrder(CompareTextAscii(first.Text, other), first.Text == other, type);
    }
    default: return false;
  }
}
