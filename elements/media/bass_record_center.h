#pragma once
// TQVBASS_RecordCenter: opens the recording device of the process-wide
// audio engine.
//
// Threads: the caller's thread (the GUI thread in this program).

#include <cstdint>

#include "engine/element.h"
#include "engine/link.h"

class TQVBASS_RecordCenter : public TElement {
 public:
  // The device number; -1: take it from the Device pin (else the incoming
  // value, else 0). 0 is the system's default capture device, n >= 1 the
  // n-th one.
  int32_t Device = -1;

  TLink DevicePin;
  // The engine's error code (audio_errors.h).
  TLink OnError;
  TLink OnDone;

  // Opens the device; fires OnError with the code on failure, and then
  // OnDone in every case.
  void Init(TData& v);
};
