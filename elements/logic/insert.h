#pragma once
// TQVInsert: inserts one text into another.

#include <cstdint>
#include <string>

#include "engine/element.h"
#include "engine/link.h"

class TQVInsert : public TElement {
 public:
  // Defaults of the pins of the same name.
  std::string Text;
  std::string Insertion;
  // 1-based: the insertion goes before this character.
  int32_t Position = 0;
  // 0: Position counts from the start; 1: from the end, 1 meaning after the
  // last character.
  uint8_t Direction = 0;
  TLink PositionPin;
  TLink InsertionPin;
  TLink TextPin;
  TLink OnResult;

  // Reads text, insertion and position in that order. An empty text sends
  // nothing. A position before the start inserts at the start, one past the
  // end appends. Forwards the result through OnResult.
  void Insert(TData& v);
};
