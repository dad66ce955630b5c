#pragma once
// TQVArrayRW: reads one item of an array value.

#include "engine/element.h"
#include "engine/link.h"

class TQVArrayRW : public TElement {
 public:
  // The last item read.
  TData Item;
  // Default of the Index pin.
  TData Index;
  TLink IndexPin;
  // Must answer with an array value.
  TLink Array;
  TLink OnItem;

  // Without an array on the Array pin nothing happens and the incoming value
  // stays as it is. Otherwise reads the index (pin, else property, else the
  // incoming value) and forwards a copy of the item when the array has one
  // at that index; nothing is sent for an invalid index.
  void Read(TData& v);
};
