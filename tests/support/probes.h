#pragma once
// Link ends for tests: a receiver that records what reaches it and a data
// provider that answers a fixed value. In a named namespace on purpose: point
// bindings of same-named classes in anonymous namespaces would be merged
// across test files (see engine/link.h).

#include "engine/data.h"

namespace probes {

// Counts the calls and keeps a copy of the last value.
struct Recorder {
  int Calls = 0;
  TData Last;
  void Take(TData& v) {
    ++Calls;
    AssignValue(Last, v);
  }
};

// A data pin answering a fixed value.
struct Answer {
  TData Value;
  void Give(TData& v) { AssignValue(v, Value); }
};

}  // namespace probes
