#include "elements/logic/for.h"

#include <limits>

#include "platform/process/end_request.h"

void TQVFor::Run(TData& v) {
  if (!KeepData) MakeEmpty(v);
  StopRequest = false;
  Current = ReadInteger(v, FromPin, From);
  // The bounds are kept in 64 bits: "one step short" of a limit at the edge
  // of the 32-bit range, and the step past the last index, must not wrap.
  int64_t end = ReadInteger(v, ToPin, To);
  bool stopped = false;
  if (Step != 0) {
    if (!IncludeTo) end += Step > 0 ? -1 : 1;
    int64_t index = Current;
    while (Step > 0 ? index <= end : index >= end) {
      Current = static_cast<int32_t>(index);
      FireInteger(OnEvent, Current);
      // An end of the program asked for meanwhile stops the loop as Stop
      // would: a loop of millions of steps must not hold the end back.
      if (StopRequest || ProgramEndRequested()) {
        stopped = true;
        break;
      }
      index += Step;
      if (index > std::numeric_limits<int32_t>::max() ||
          index < std::numeric_limits<int32_t>::min())
        break;
      Current = static_cast<int32_t>(index);
    }
  }
  if (stopped && BreakEvent) ForwardEmpty(v, OnBreak);
  else ForwardInteger(v, OnStop, Current);
}

void TQVFor::Stop(TData&) { StopRequest = true; }

void TQVFor::Index(TData& v) { MakeInteger(v, Current); }
