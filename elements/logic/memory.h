#pragma once
// TQVMemory: a one-value store.

#include "engine/element.h"
#include "engine/link.h"

class TQVMemory : public TElement {
 public:
  // What Value answers.
  TData Stored;
  // Restored by Clear; set it with SetDefault.
  TData Default;
  TLink OnData;
  // Data pin read by Write.
  TLink Data;

  // Stores `value` as the default and as the stored value.
  void SetDefault(const TData& value);

  // Stores the Data pin's answer, else the incoming value (possibly empty),
  // and forwards a copy through OnData.
  void Write(TData& v);
  // Restores Default and forwards a copy through OnData.
  void Clear(TData& v);
  // Data output: a copy of the stored value.
  void Value(TData& v);
};
