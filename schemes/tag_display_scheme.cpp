/*
 * A file name at input 0 runs six actions in a fixed order: read the tags, fetch the texts, switch
 * sliding on, set and start the hide timer, reset the position, flip the visibility. After that
 * input 1 drives the slide: a step passes the gate, moves the down counter and sends the new
 * position, until the counter meets the end value and the gate closes. SlideEnabled is the state
 * both paths share: a new track sets it to 1, the end of the slide to 0.
 */
#include "schemes/tag_display_scheme.h"

#include "elements/logic/array_rw.h"
#include "elements/logic/case.h"
#include "elements/logic/counter.h"
#include "elements/logic/hub.h"
#include "elements/logic/index_to_chanel.h"
#include "elements/logic/memory.h"
#include "elements/logic/switch.h"
#include "elements/logic/timer.h"
#include "elements/media/mp3_info.h"
#include "schemes/text_padding_scheme.h"

TClassMultiElementEx_206A520::TClassMultiElementEx_206A520(TQVMultiElementEx* container,
                                                           QWidget* parentControl,
                                                           TSchemeBase* parentScheme)
    : ParentScheme(parentScheme) {
  // --- Elements
  AddEdge(2, 2);

  TagReader = Add<TQVMP3_Info>();

  NewTrackHub = Add<TQVHub>();
  NewTrackHub->InCount = 1;
  NewTrackHub->SetOutCount(6);

  TagHideTimer = Add<TQVTimer>();
  TagHideTimer->SetIntervalProperty(6000);
  TagHideTimer->SetEnable(0);
  TagHideTimer->SetAutoStop(1);
  TagHideTimer->QueueTicks = false;

  TitleReader = Add<TQVArrayRW>();
  TitleReader->Index = IntegerValue(0);

  ArtistReader = Add<TQVArrayRW>();
  ArtistReader->Index = IntegerValue(1);

  SlideGate = Add<TQVIndexToChanel>();
  SlideGate->SetCount(2);

  SlideEnabled = Add<TQVMemory>();
  // Stays 0 until a track arrives, so earlier slide steps go to the gate's channel 0, which has no
  // link, and are lost.
  SlideEnabled->SetDefault(IntegerValue(0));

  SlideOn = Add<TQVMemory>();
  SlideOn->SetDefault(IntegerValue(1));

  SlideOff = Add<TQVMemory>();
  SlideOff->SetDefault(IntegerValue(0));

  SlideEnableHub = Add<TQVHub>();
  SlideEnableHub->InCount = 2;
  SlideEnableHub->SetOutCount(1);

  TagDelay = Add<TQVMemory>();

  DelayHub = Add<TQVHub>();
  DelayHub->InCount = 1;
  DelayHub->SetOutCount(2);

  SlidePosition = Add<TQVCounter>();
  SlidePosition->Value = 0;
  SlidePosition->Min = 0;
  SlidePosition->Max = 400;
  SlidePosition->Step = 2;
  SlidePosition->Direction = 1;

  SlideEnd = Add<TQVCase>();
  // The test is for equality, so the counter must land exactly on 10: 400 - 195 * 2 = 10. A step
  // of 4 would go from 12 to 8 and leave the gate open.
  SlideEnd->Value = IntegerValue(10);

  TagVisible = Add<TQVSwitch>();
  TagVisible->DataOn = IntegerValue(1);
  TagVisible->DataOff = IntegerValue(0);
  TagVisible->SetDefault(1);

  TitlePad = Add<TQVMultiElementEx>(parentControl);
  TitlePad->SetPointCounts(1, 0);
  TitlePad->ParentScheme = this;

  ArtistPad = Add<TQVMultiElementEx>(parentControl);
  ArtistPad->SetPointCounts(1, 0);
  ArtistPad->ParentScheme = this;

  // --- Links
  // 1. New track
  Connect<&TQVHub::Send>(Edge->Inputs[0], NewTrackHub);
  Connect<&TQVMP3_Info::Read>(NewTrackHub->OnOut[0], TagReader);
  // The tag reader has to run before this, since both array readers take their texts from its
  // result.
  Connect<&TQVArrayRW::Read>(NewTrackHub->OnOut[1], TitleReader);
  Connect<&TQVMemory::Clear>(NewTrackHub->OnOut[2], SlideOn);
  Connect<&TQVHub::Send>(NewTrackHub->OnOut[3], DelayHub);
  // The position goes back to the start before output 5 flips the visibility, so the labels do not
  // appear at their old place.
  Connect<&TQVCounter::Reset>(NewTrackHub->OnOut[4], SlidePosition);
  Connect<&TQVSwitch::Toggle>(NewTrackHub->OnOut[5], TagVisible);
  // 2. Texts
  Connect<&TQVMP3_Info::Tags>(TitleReader->Array, TagReader);
  Connect<&TQVMultiElementEx::Input>(TitleReader->OnItem, TitlePad, 0);
  // The artist is fetched once the title has been padded and stored, so output 2 fires with both
  // data outputs up to date.
  Connect<&TQVArrayRW::Read>(TitlePad->Outputs[0], ArtistReader);
  Connect<&TQVMP3_Info::Tags>(ArtistReader->Array, TagReader);
  Connect<&TQVMultiElementEx::Input>(ArtistReader->OnItem, ArtistPad, 0);
  Connect<&TQVEditMultiEx::Output>(ArtistPad->Outputs[0], Edge, 2);
  Connect<&TQVMultiElementEx::DataOut>(Edge->DataOutputs[0], TitlePad, 0);
  Connect<&TQVMultiElementEx::DataOut>(Edge->DataOutputs[1], ArtistPad, 0);
  // 3. Sliding switch
  Connect<&TQVHub::Send>(SlideOn->OnData, SlideEnableHub);
  Connect<&TQVHub::Send>(SlideOff->OnData, SlideEnableHub);
  Connect<&TQVMemory::Write>(SlideEnableHub->OnOut[0], SlideEnabled);
  Connect<&TQVMemory::Value>(SlideGate->IndexPin, SlideEnabled);
  // 4. Hide delay
  Connect<&TQVMemory::Write>(DelayHub->OnOut[0], TagDelay);
  // The delay is fetched anew for each track and becomes the interval before DelayHub's second
  // output starts the timer; the 6000 set above holds only until then.
  Connect<&TQVEditMultiEx::Pin>(TagDelay->Data, Edge, 0);
  Connect<&TQVTimer::SetInterval>(TagDelay->OnData, TagHideTimer);
  Connect<&TQVTimer::Start>(DelayHub->OnOut[1], TagHideTimer);
  Connect<&TQVSwitch::TurnOff>(TagHideTimer->OnTimer, TagVisible);
  // 5. Visibility
  Connect<&TQVEditMultiEx::Output>(TagVisible->OnChange, Edge, 1);
  // 6. Slide step
  Connect<&TQVIndexToChanel::Route>(Edge->Inputs[1], SlideGate);
  Connect<&TQVCounter::Next>(SlideGate->OnChannel[1], SlidePosition);
  Connect<&TQVCase::Check>(SlidePosition->OnCount, SlideEnd);
  // Positions are sent only on a mismatch, so 12 is the last one the labels get; 10 just closes
  // the gate.
  Connect<&TQVEditMultiEx::Output>(SlideEnd->OnElse, Edge, 0);
  Connect<&TQVMemory::Clear>(SlideEnd->OnMatch, SlideOff);
  AttachEdge(container);

  // --- Finishing steps
  TitlePad->SetCreateScheme(&CreateSchemeOf<TClassMultiElementEx_206ACB0>);
  ArtistPad->SetCreateScheme(&CreateSchemeOf<TClassMultiElementEx_206AD60>);
}
