#pragma once
// TQVIndexToChanel: sends a value through the output chosen by an index.

#include <cstdint>
#include <vector>

#include "engine/element.h"
#include "engine/link.h"

class TQVIndexToChanel : public TElement {
 public:
  int32_t Count = 0;
  // Default of the Data pin; left empty by every scheme.
  TData Data;
  TLink DataPin;
  TLink IndexPin;
  // OnChannel0, OnChannel1, ... Sized by SetCount.
  std::vector<TLink> OnChannel;

  // Stores the count and resizes the outputs; a negative count gives none.
  void SetCount(int32_t count);

  // Reads the index (Index pin, else the incoming value, which that read
  // consumes) and then the data (Data pin, else the Data property, else what
  // is left of the incoming value) and forwards the data through the chosen
  // output. An index outside 0..Count-1 sends nothing.
  void Route(TData& v);
};
