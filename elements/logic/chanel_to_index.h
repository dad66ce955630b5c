#pragma once
// TQVChanelToIndex: several inputs to one output that names the input used.

#include <cstdint>

#include "engine/element.h"
#include "engine/link.h"

class TQVChanelToIndex : public TElement {
 public:
  // Number of input points Signal0, Signal1, ...; only kept.
  int32_t Count = 0;
  TLink OnIndex;

  // Every SignalN is this one point; connect input N with link index N.
  // Forwards N through OnIndex; the incoming value is not sent on.
  void Signal(TData& v, uint16_t index);
};
