#pragma once
// TQVCounter: an integer that steps and wraps between two inclusive limits.

#include <cstdint>

#include "engine/element.h"
#include "engine/link.h"

class TQVCounter : public TElement {
 public:
  int32_t Value = 0;
  int32_t Min = 0;
  int32_t Max = 0;
  int32_t Step = 0;
  // 0 counts up, 1 counts down.
  uint8_t Direction = 0;
  TLink OnCount;

  // Steps first, then forwards the new Value through OnCount. Passing Max
  // (counting up) gives Min, passing Min (counting down) gives Max - the
  // limit itself, not the limit plus the overshoot.
  void Next(TData& v);
  // Value := Min counting up, Max counting down; nothing is sent.
  void Reset(TData& v);
  // Data output: the integer Value.
  void Count(TData& v);
};
