#include "schemes/frame_timer_scheme.h"

#include "elements/logic/index_to_chanel.h"
#include "elements/logic/timer.h"

TClassMultiElementEx_3B53F40::TClassMultiElementEx_3B53F40(TQVMultiElementEx* container,
                                                           QWidget* /*parentControl*/,
                                                           TSchemeBase* parentScheme)
    : ParentScheme(parentScheme) {
  // --- Elements
  AddEdge(frame_timer::kPoints);

  FrameTicker = Add<TQVTimer>();
  FrameTicker->SetIntervalProperty(100);
  FrameTicker->SetAutoStop(0);
  FrameTicker->QueueTicks = false;
  // Frames keep their rhythm at every period, not only at those of 20 ms
  // and less, where the system keeps every timer precise anyway.
  FrameTicker->SetPrecise(true);
  FrameTicker->SetEnable(1);

  FrameGate = Add<TQVIndexToChanel>();
  FrameGate->SetCount(2);

  // --- Links
  // 1. Period
  Connect<&TQVTimer::SetInterval>(Edge->Inputs[frame_timer::kPeriod], FrameTicker);
  // 2. Frames (OnChannel1, sound drives the frames, stays unconnected)
  Connect<&TQVIndexToChanel::Route>(FrameTicker->OnTimer, FrameGate);
  Connect<&TQVEditMultiEx::Pin>(FrameGate->IndexPin, Edge, frame_timer::kSoundDrives);
  Connect<&TQVEditMultiEx::Output>(FrameGate->OnChannel[0], Edge, frame_timer::kFrame);
  AttachEdge(container);
}
