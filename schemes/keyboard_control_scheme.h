#pragma once
// The keyboard control: the '1' key of the main keyboard is looked at once a
// second; found held down, a two-state switch flips a tenth of a second
// later and sends 255 (on) or 0 (off) - the control window's opacity. The
// first flip sends 255, the second 0, and so on. A press shorter than the
// time between two looks may be missed; a key held for several seconds
// flips once per look.
//
// Container points (the outside is the control window scheme):
//   output 0   255 or 0, at every flip
//
// Threads: GUI thread; both timers tick there.

#include "engine/container.h"

class TQVIndexToChanel;
class TQVKeyboard;
class TQVSwitch;
class TQVTimer;

// The container's points by name, as the comment above numbers them; the
// counts size the container and its edge.
namespace keyboard_control {
enum Input : uint16_t { kInputCount };
enum Output : uint16_t { kAlpha, kOutputCount };
enum Pin : uint16_t { kPinCount };
enum DataOutput : uint16_t { kDataOutputCount };
inline constexpr TPointCounts kPoints{"keyboard control", kInputCount, kOutputCount, kPinCount,
                                      kDataOutputCount};
}  // namespace keyboard_control

class TClassMultiElementEx_3B53D30 : public TClassMultiBase {
 public:
  TClassMultiElementEx_3B53D30(TQVMultiElementEx* container, QWidget* parentControl,
                               TSchemeBase* parentScheme);

  TQVKeyboard* KeyPoll;
  TQVTimer* KeyPollTimer;
  TQVSwitch* WindowAlpha;
  TQVTimer* ToggleDelayTimer;
  TQVIndexToChanel* KeyGate;
  TSchemeBase* ParentScheme;
};

// The role name the program outside the schemes uses.
using TKeyboardControlScheme = TClassMultiElementEx_3B53D30;
