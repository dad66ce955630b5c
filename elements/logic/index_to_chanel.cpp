/*
 * Picks one output by index and forwards the data through it.
 */
#include "elements/logic/index_to_chanel.h"

void TQVIndexToChanel::SetCount(int32_t count) {
  Count = count;
  OnChannel.resize(count > 0 ? static_cast<size_t>(count) : 0);
}

void TQVIndexToChanel::Route(TData& v) {
  const int32_t index = ReadInteger(v, IndexPin, 0);
  TData data;
  ReadData(v, DataPin, &Data, data);
  // Comes after both reads, so the data is read even when nothing is sent.
  if (index < 0 || static_cast<size_t>(index) >= OnChannel.size()) return;
  ForwardValue(v, OnChannel[static_cast<size_t>(index)], data);
}
