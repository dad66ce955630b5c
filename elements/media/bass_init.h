#pragma once
// TQVBASS_Init: opens the audio output device of the process-wide audio
// engine (platform/audio/audio_engine.h) and starts it.
//
// Threads: the caller's thread (the GUI thread in this program).

#include <cstdint>

#include "engine/element.h"
#include "engine/link.h"

class TQVBASS_Init : public TElement {
 public:
  // -1: the system's default output device; n >= 1: the n-th device.
  int32_t Device = -1;
  // Output rate in Hz, used when the Freq pin does not answer.
  int32_t Freq = 44100;
  // Kept for the schemes; the engine takes no flags.
  int32_t Flags = 0;

  // A window handle; read (pin, else the incoming value, else 0) and not
  // needed by the engine.
  TLink HandlePin;
  TLink FreqPin;
  // The engine's error code (audio_errors.h).
  TLink OnError;
  TLink OnInit;

  // Reads Freq, then Handle; opens the device and fires OnInit, or OnError
  // with the code; then starts output either way (a no-op after a failure).
  void Init(TData& v);
};
