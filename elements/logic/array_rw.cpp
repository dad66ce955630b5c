/*
 * Looks for the array first, so without one the index is never read.
 */
#include "elements/logic/array_rw.h"

void TQVArrayRW::Read(TData& v) {
  TArrayAccess* array = ReadArray(Array);
  if (!array) return;
  TData index;
  ReadData(v, IndexPin, &Index, index);
  if (!array->CallGet(index, Item)) return;
  ForwardValue(v, OnItem, Item);
}
