/*
 * Wires a repeating timer through a two-way gate to the edge of its container. Each tick asks data
 * pin 0 for a channel number: 0 leads to output 0, 1 leads nowhere.
 */
#include "schemes/frame_timer_scheme.h"

#include "elements/logic/index_to_chanel.h"
#include "elements/logic/timer.h"

TClassMultiElementEx_3B53F40::TClassMultiElementEx_3B53F40(TQVMultiElementEx* container,
                                                           QWidget* /*parentControl*/,
                                                           TSchemeBase* parentScheme)
    : ParentScheme(parentScheme) {
  // --- Elements
  AddEdge(1, 0);

  FrameTicker = Add<TQVTimer>();
  FrameTicker->SetIntervalProperty(100);
  FrameTicker->SetAutoStop(0);
  FrameTicker->QueueTicks = false;
  FrameTicker->SetEnable(1);

  FrameGate = Add<TQVIndexToChanel>();
  FrameGate->SetCount(2);

  // --- Links
  // 1. Period
  Connect<&TQVTimer::SetInterval>(Edge->Inputs[0], FrameTicker);
  // 2. Frames (OnChannel1, sound drives the frames, stays unconnected)
  Connect<&TQVIndexToChanel::Route>(FrameTicker->OnTimer, FrameGate);
  Connect<&TQVEditMultiEx::Pin>(FrameGate->IndexPin, Edge, 0);
  Connect<&TQVEditMultiEx::Output>(FrameGate->OnChannel[0], Edge, 0);
  // Comes after the links, so the container gets an edge that is already wired inside.
  AttachEdge(container);
}
