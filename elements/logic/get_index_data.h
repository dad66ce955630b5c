#pragma once
// TQVGetIndexData: a data output that passes pulls on to the data pin chosen
// by an index.

#include <cstdint>
#include <vector>

#include "engine/element.h"
#include "engine/link.h"

class TQVGetIndexData : public TElement {
 public:
  // The selected data pin, or -1 for none.
  int32_t Selection = -1;
  uint16_t Count = 0;
  TLink OnIndex;
  // Data0, Data1, ... Sized by SetCount.
  std::vector<TLink> Data;

  // Stores the count, resizes the pins (new ones unconnected) and clears
  // the selection.
  void SetCount(uint16_t count);

  // Selects pin ToInteger(v) (without consuming v), or none when that is out
  // of range, and forwards the number as received through OnIndex.
  void Select(TData& v);
  // Data output: with no selection the empty value; otherwise the selected
  // pin's answer, dtNoValue when that pin is unconnected (so the reader
  // falls back as if its own pin were unconnected).
  void Value(TData& v);
};
