#pragma once
// TQVSwitch: a two-state toggle that sends the value of its new state.

#include <cstdint>

#include "engine/element.h"
#include "engine/link.h"

class TQVSwitch : public TElement {
 public:
  // True = on. A switch whose Default is never set starts off and empty.
  bool State = false;
  // The value of the present state, as last sent.
  TData Current;
  // Values of the two states (defaults of the pins of the same name).
  TData DataOn;
  TData DataOff;
  TLink DataOffPin;
  TLink DataOnPin;
  TLink OnSwitchOff;
  TLink OnSwitchOn;
  TLink OnChange;

  // 0: on, with DataOn as the current data; 1: off, with DataOff. Set it
  // after DataOn and DataOff. Other values change nothing.
  void SetDefault(int32_t which);

  // Flips the state, reads the new state's value (its pin, else its
  // property, else the incoming value), fires OnChange with it and then
  // forwards it through OnSwitchOn or OnSwitchOff.
  void Toggle(TData& v);
  void TurnOn(TData& v);
  void TurnOff(TData& v);
};
