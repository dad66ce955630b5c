#pragma once
// TQVFor: a counting loop that fires once per step.

#include <cstdint>

#include "engine/element.h"
#include "engine/link.h"

class TQVFor : public TElement {
 public:
  // The current loop index (what Index answers).
  int32_t Current = 0;
  // Set by Stop, cleared when a loop starts.
  bool StopRequest = false;
  // Defaults of the pins of the same name.
  int32_t From = 0;
  int32_t To = 0;
  int32_t Step = 0;
  // True: the loop reaches To; false: it stops one step short.
  bool IncludeTo = false;
  // False: the incoming value is emptied before From and To are read.
  bool KeepData = false;
  // True: a loop ended by Stop ends with OnBreak instead of OnStop.
  bool BreakEvent = false;
  TLink ToPin;
  TLink FromPin;
  TLink OnEvent;
  TLink OnStop;
  TLink OnBreak;

  // Runs the whole loop before returning: fires OnEvent with each index from
  // From towards To by Step (nothing with Step 0), then forwards the index
  // through OnStop - the first index past the end, or the index of the step
  // during which Stop came - or, after a Stop with BreakEvent, the empty
  // value through OnBreak. A loop whose next index would leave the 32-bit
  // range ends there, and OnStop carries its last index. An end of the
  // program asked for while the loop runs (platform/process/end_request.h) ends it
  // as Stop does.
  void Run(TData& v);
  // Asks the running loop to end after the current step; nothing is sent.
  void Stop(TData& v);
  // Data output: the integer current index.
  void Index(TData& v);
};
