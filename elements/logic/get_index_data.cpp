/*
 * Select stores a checked index, which Value later uses to pull from one pin.
 */
#include "elements/logic/get_index_data.h"

void TQVGetIndexData::SetCount(uint16_t count) {
  Count = count;
  Data.resize(count);
  Selection = -1;
}

void TQVGetIndexData::Select(TData& v) {
  const int32_t i = ToInteger(v);
  // With Count 3, an input of 5 stores -1, yet 5 is still sent.
  Selection = i >= 0 && i < Count ? i : -1;
  ForwardInteger(v, OnIndex, i);
}

void TQVGetIndexData::Value(TData& v) {
  if (Selection < 0) {
    MakeEmpty(v);
    return;
  }
  PullData(Data[static_cast<size_t>(Selection)], v);
}
