#include "elements/logic/switch.h"

void TQVSwitch::SetDefault(int32_t which) {
  if (which == 0) {
    State = true;
    AssignValue(Current, DataOn);
  } else if (which == 1) {
    State = false;
    AssignValue(Current, DataOff);
  }
}

void TQVSwitch::Toggle(TData& v) {
  State = !State;
  if (State) ReadData(v, DataOnPin, &DataOn, Current);
  else ReadData(v, DataOffPin, &DataOff, Current);
  // A copy, so that receivers cannot rewrite the stored state value.
  FireCopy(OnChange, Current);
  ForwardValue(v, State ? OnSwitchOn : OnSwitchOff, Current);
}

void TQVSwitch::TurnOn(TData& v) {
  if (!State) Toggle(v);
}

void TQVSwitch::TurnOff(TData& v) {
  if (State) Toggle(v);
}
