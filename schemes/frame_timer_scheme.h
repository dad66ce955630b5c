#pragma once
// The frame timer: the timer side of the frame trigger. It ticks every
// 100 ms (input 0 sets another period) and, while the control window's
// "sound drives the frames" box is unchecked, sends a frame trigger on every
// tick; while it is checked the ticks are dropped.
//
// Container points (the outside is the control window scheme):
//   input 0     the new period in ms
//   output 0    a frame trigger (empty value)
//   data pin 0  1: sound drives the frames (ticks dropped); 0: the timer does
//
// Threads: GUI thread; the timer ticks there, so timer-driven frames run
// there too.

#include "engine/container.h"

class TQVIndexToChanel;
class TQVTimer;

// The container's points by name, as the comment above numbers them; the
// counts size the container and its edge.
namespace frame_timer {
enum Input : uint16_t { kPeriod, kInputCount };
enum Output : uint16_t { kFrame, kOutputCount };
enum Pin : uint16_t { kSoundDrives, kPinCount };
enum DataOutput : uint16_t { kDataOutputCount };
inline constexpr TPointCounts kPoints{"frame timer", kInputCount, kOutputCount, kPinCount,
                                      kDataOutputCount};
}  // namespace frame_timer

class TClassMultiElementEx_3B53F40 : public TClassMultiBase {
 public:
  TClassMultiElementEx_3B53F40(TQVMultiElementEx* container, QWidget* parentControl,
                               TSchemeBase* parentScheme);

  TQVTimer* FrameTicker;
  TQVIndexToChanel* FrameGate;
  TSchemeBase* ParentScheme;
};

// The role name the program outside the schemes uses.
using TFrameTimerScheme = TClassMultiElementEx_3B53F40;
