#pragma once
// TQVConvertor: an integer as decimal text, optionally padded on the left.

#include <cstdint>
#include <string>

#include "engine/element.h"
#include "engine/link.h"

class TQVConvertor : public TElement {
 public:
  // Always 0: integer to decimal text, the only conversion there is.
  uint8_t Mode = 0;
  // Minimum length when padding.
  int32_t Digits = 0;
  // Its first character pads the text on the left; empty means no padding.
  std::string Char;
  // Data pin: the number.
  TLink Data;
  TLink OnResult;

  // Reads the number (pin, else the incoming value), writes it in decimal
  // with "-" before negatives, pads it and forwards it through OnResult.
  void Convert(TData& v);
};
