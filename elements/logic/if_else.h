#pragma once
// TQVIf_else: compares two operands and sends the incoming value on the
// output of the outcome.

#include <cstdint>

#include "engine/element.h"
#include "engine/link.h"

class TQVIf_else : public TElement {
 public:
  // A TCompareType (comparison.h): Op1 compared with Op2.
  uint8_t Type = 0;
  // Defaults of the pins of the same name.
  TData Op1;
  TData Op2;
  TLink Op2Pin;
  TLink Op1Pin;
  TLink OnTrue;
  TLink OnFalse;

  // Reads Op1 and then Op2 (pin, else property, else the incoming value,
  // which the first such read consumes), compares them by Type, typed by
  // Op1's kind, and forwards the incoming value as it came through OnTrue
  // or OnFalse.
  void Compare(TData& v);
};
