#pragma once
// TQVCase: an equality test of the incoming value against a fixed value.

#include "engine/element.h"
#include "engine/link.h"

class TQVCase : public TElement {
 public:
  // Fired on a match.
  TData Result;
  // Compared against; the incoming value is the first operand, so its kind
  // decides how the two are compared (see comparison.h).
  TData Value;
  TLink OnMatch;
  TLink OnElse;

  // On a match fires a copy of Result through OnMatch, otherwise the
  // incoming value as it came through OnElse.
  void Check(TData& v);
};
