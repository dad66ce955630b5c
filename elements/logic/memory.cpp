/*
 * Keeps one value that Write and Clear replace and then send on, while Value copies it out without
 * changing it.
 */
#include "elements/logic/memory.h"

void TQVMemory::SetDefault(const TData& value) {
  AssignValue(Default, value);
  AssignValue(Stored, value);
}

void TQVMemory::Write(TData& v) {
  ReadData(v, Data, nullptr, Stored);
  ForwardValue(v, OnData, Stored);
}

void TQVMemory::Clear(TData& v) {
  AssignValue(Stored, Default);
  ForwardValue(v, OnData, Stored);
}

void TQVMemory::Value(TData& v) { AssignValue(v, Stored); }
