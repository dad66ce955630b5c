#include "schemes/keyboard_control_scheme.h"

#include "elements/logic/index_to_chanel.h"
#include "elements/logic/keyboard.h"
#include "elements/logic/switch.h"
#include "elements/logic/timer.h"

TClassMultiElementEx_3B53D30::TClassMultiElementEx_3B53D30(TQVMultiElementEx* container,
                                                           QWidget* /*parentControl*/,
                                                           TSchemeBase* parentScheme)
    : ParentScheme(parentScheme) {
  // --- Elements
  AddEdge(keyboard_control::kPoints);

  KeyPoll = Add<TQVKeyboard>();
  KeyPoll->Key = 0x31;  // the '1' key

  KeyPollTimer = Add<TQVTimer>();
  KeyPollTimer->SetIntervalProperty(1000);
  KeyPollTimer->SetAutoStop(0);
  KeyPollTimer->QueueTicks = false;
  KeyPollTimer->SetEnable(1);

  WindowAlpha = Add<TQVSwitch>();
  WindowAlpha->DataOn = IntegerValue(255);
  WindowAlpha->DataOff = IntegerValue(0);
  WindowAlpha->SetDefault(1);  // starts off: the first flip sends 255

  ToggleDelayTimer = Add<TQVTimer>();
  ToggleDelayTimer->SetIntervalProperty(100);
  ToggleDelayTimer->SetEnable(0);
  ToggleDelayTimer->SetAutoStop(1);
  ToggleDelayTimer->QueueTicks = false;

  KeyGate = Add<TQVIndexToChanel>();
  KeyGate->SetCount(2);

  // --- Links
  // 1. Poll (KeyGate's index is the key state itself: 0 up, 1 down)
  Connect<&TQVKeyboard::Read>(KeyPollTimer->OnTimer, KeyPoll);
  Connect<&TQVIndexToChanel::Route>(KeyPoll->OnState, KeyGate);
  // 2. Delay
  Connect<&TQVTimer::Start>(KeyGate->OnChannel[1], ToggleDelayTimer);
  // 3. Flip
  Connect<&TQVSwitch::Toggle>(ToggleDelayTimer->OnTimer, WindowAlpha);
  Connect<&TQVEditMultiEx::Output>(WindowAlpha->OnChange, Edge, keyboard_control::kAlpha);
  AttachEdge(container);
}
