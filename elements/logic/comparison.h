#pragma once
// The comparison shared by the case and if-else elements: the kind of the
// first operand decides how both are compared.

#include <cstdint>

#include "engine/data.h"

enum TCompareType : uint8_t {
  ctEqual = 0,
  ctLess = 1,
  ctGreater = 2,
  ctLessOrEqual = 3,
  ctGreaterOrEqual = 4,
  ctNotEqual = 5,
};

// `first` compared with `second` by `type`.
// - integer first: the second becomes ToInteger, signed 32-bit comparison;
// - text first: the second becomes ToText; equality is byte-exact, the
//   orderings use CompareTextAscii (only a..z folded onto A..Z);
// - real first: the second becomes ToReal, comparison of doubles;
// - empty first: equal holds when the second is empty too and not-equal is
//   its negation. The orderings treat two empty values as equal (less-or-
//   equal and greater-or-equal hold, less and greater do not) and an empty
//   value against anything else as unordered (none of the four holds);
// - any other first kind, or an unknown type: false.
bool CompareValues(const TData& first, const TData& second, uint8_t type);
