#pragma once
// TQVKeyboard: reads whether a key is held down.

#include <cstdint>

#include "engine/element.h"
#include "engine/link.h"

class TQVKeyboard : public TElement {
 public:
  // The key state word last read: the top bit is set while the key is down.
  int16_t LastState = 0;
  // Windows virtual-key code (0x31 is the '1' key); default of the Key pin.
  int32_t Key = 0;
  TLink KeyPin;
  TLink OnState;

  // Reads the key (pin, else Key, else the incoming value) and forwards 1
  // through OnState when it is down as of the application's latest key
  // message, else 0. Any thread.
  void Read(TData& v);
};
