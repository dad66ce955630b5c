#include "elements/logic/counter.h"

void TQVCounter::Next(TData& v) {
  // Stepped in 64 bits so that a step past the 32-bit range wraps to the
  // limit instead of overflowing to the far end of the range.
  const int64_t stepped = Direction == 1 ? int64_t{Value} - Step : int64_t{Value} + Step;
  if (Direction == 1) Value = stepped < Min ? Max : static_cast<int32_t>(stepped);
  else Value = stepped > Max ? Min : static_cast<int32_t>(stepped);
  ForwardInteger(v, OnCount, Value);
}

void TQVCounter::Reset(TData&) { Value = Direction == 1 ? Max : Min; }

void TQVCounter::Count(TData& v) { MakeInteger(v, Value); }
