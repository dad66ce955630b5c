#include "schemes/tag_display_scheme.h"

#include "elements/logic/array_rw.h"
#include "elements/logic/case.h"
#include "elements/logic/comparison.h"
#include "elements/logic/counter.h"
#include "elements/logic/hub.h"
#include "elements/logic/if_else.h"
#include "elements/logic/index_to_chanel.h"
#include "elements/logic/memory.h"
#include "elements/logic/switch.h"
#include "elements/logic/timer.h"
#include "elements/media/mp3_info.h"
#include "schemes/scheme_parts.h"
#include "schemes/text_padding_scheme.h"

TClassMultiElementEx_206A520::TClassMultiElementEx_206A520(TQVMultiElementEx* container,
                                                           QWidget* parentControl,
                                                           TSchemeBase* parentScheme)
    : ParentScheme(parentScheme) {
  // --- Elements
  AddEdge(tag_display::kPoints);

  TagReader = Add<TQVMP3_Info>();

  NewTrackHub = AddHub(this, 1, 5);

  TagHideTimer = Add<TQVTimer>();
  TagHideTimer->SetIntervalProperty(6000);
  TagHideTimer->SetEnable(0);
  TagHideTimer->SetAutoStop(1);
  TagHideTimer->QueueTicks = false;

  TitleReader = Add<TQVArrayRW>();
  TitleReader->Index = IntegerValue(0);

  ArtistReader = Add<TQVArrayRW>();
  ArtistReader->Index = IntegerValue(1);

  // The texts of the track before are forgotten first: a track without an
  // artist must not show the last one's.
  NoText = Add<TQVMemory>();
  ForgetHub = AddHub(this, 1, 2);

  StoredTrackHub = AddHub(this, 1, 2);
  StoredTrackText = Add<TQVMemory>();
  StoredTrackText->SetDefault(TextValue(kStoredTrackText));
  StoredTextHub = AddHub(this, 1, 2);

  // What every start does, the user's tracks and the stored one alike.
  TrackStartHub = AddHub(this, 2, 6);

  SlideGate = Add<TQVIndexToChanel>();
  SlideGate->SetCount(2);

  SlideEnabled = Add<TQVMemory>();
  SlideEnabled->SetDefault(IntegerValue(0));

  SlideOn = Add<TQVMemory>();
  SlideOn->SetDefault(IntegerValue(1));

  SlideOff = Add<TQVMemory>();
  SlideOff->SetDefault(IntegerValue(0));

  SlideEnableHub = AddHub(this, 2, 1);

  TagDelay = Add<TQVMemory>();

  // A running hide timer is stopped before it starts again: the delay
  // counts from this track's start, not from the one before.
  DelayHub = AddHub(this, 1, 3);

  SlidePosition = Add<TQVCounter>();
  SlidePosition->Value = 0;
  SlidePosition->Min = 0;
  SlidePosition->Max = 400;
  SlidePosition->Step = 2;
  SlidePosition->Direction = 1;

  SlideEnd = Add<TQVCase>();
  SlideEnd->Value = IntegerValue(10);

  TagVisible = Add<TQVSwitch>();
  TagVisible->DataOn = IntegerValue(1);
  TagVisible->DataOff = IntegerValue(0);
  TagVisible->SetDefault(1);

  VisibleHub = AddHub(this, 1, 2);

  // The artist label shows only with an artist to show.
  ArtistShown = Add<TQVIf_else>();
  ArtistShown->Type = ctGreater;
  ArtistShown->Op2 = TextValue("");
  ArtistHidden = Add<TQVMemory>();
  ArtistHidden->SetDefault(IntegerValue(0));

  TitlePad = Add<TQVMultiElementEx>(parentControl);
  TitlePad->SetPointCounts(text_padding::kPoints);
  TitlePad->ParentScheme = this;

  ArtistPad = Add<TQVMultiElementEx>(parentControl);
  ArtistPad->SetPointCounts(text_padding::kPoints);
  ArtistPad->ParentScheme = this;

  // --- Links
  // 1. A track of the user's
  Connect<&TQVHub::Send>(Edge->Inputs[tag_display::kUserTrack], NewTrackHub);
  Connect<&TQVMP3_Info::Read>(NewTrackHub->OnOut[0], TagReader);
  Connect<&TQVMemory::Clear>(NewTrackHub->OnOut[1], NoText);
  Connect<&TQVArrayRW::Read>(NewTrackHub->OnOut[2], TitleReader);
  Connect<&TQVArrayRW::Read>(NewTrackHub->OnOut[3], ArtistReader);
  Connect<&TQVHub::Send>(NewTrackHub->OnOut[4], TrackStartHub);
  // 2. Texts
  Connect<&TQVHub::Send>(NoText->OnData, ForgetHub);
  Connect<&TQVMultiElementEx::Input>(ForgetHub->OnOut[0], TitlePad, text_padding::kKeep);
  Connect<&TQVMultiElementEx::Input>(ForgetHub->OnOut[1], ArtistPad, text_padding::kKeep);
  Connect<&TQVMP3_Info::Tags>(TitleReader->Array, TagReader);
  Connect<&TQVMultiElementEx::Input>(TitleReader->OnItem, TitlePad, text_padding::kText);
  Connect<&TQVMP3_Info::Tags>(ArtistReader->Array, TagReader);
  Connect<&TQVMultiElementEx::Input>(ArtistReader->OnItem, ArtistPad, text_padding::kText);
  Connect<&TQVMultiElementEx::DataOut>(Edge->DataOutputs[tag_display::kTitle], TitlePad,
                                       text_padding::kLastKept);
  Connect<&TQVMultiElementEx::DataOut>(Edge->DataOutputs[tag_display::kArtist], ArtistPad,
                                       text_padding::kLastKept);
  // 3. The stored track
  Connect<&TQVHub::Send>(Edge->Inputs[tag_display::kStoredTrack], StoredTrackHub);
  Connect<&TQVMemory::Clear>(StoredTrackHub->OnOut[0], StoredTrackText);
  Connect<&TQVHub::Send>(StoredTrackText->OnData, StoredTextHub);
  Connect<&TQVMultiElementEx::Input>(StoredTextHub->OnOut[0], TitlePad, text_padding::kKeep);
  Connect<&TQVMultiElementEx::Input>(StoredTextHub->OnOut[1], ArtistPad, text_padding::kKeep);
  Connect<&TQVHub::Send>(StoredTrackHub->OnOut[1], TrackStartHub);
  // 4. Every start
  Connect<&TQVEditMultiEx::Output>(TrackStartHub->OnOut[0], Edge, tag_display::kTextsChanged);
  Connect<&TQVMemory::Clear>(TrackStartHub->OnOut[1], SlideOn);
  Connect<&TQVHub::Send>(TrackStartHub->OnOut[2], DelayHub);
  Connect<&TQVCounter::Reset>(TrackStartHub->OnOut[3], SlidePosition);
  // Off and on again: the labels show, and each takes the visibility of
  // the new texts, whether or not they were shown.
  Connect<&TQVSwitch::TurnOff>(TrackStartHub->OnOut[4], TagVisible);
  Connect<&TQVSwitch::TurnOn>(TrackStartHub->OnOut[5], TagVisible);
  // 5. Sliding switch
  Connect<&TQVHub::Send>(SlideOn->OnData, SlideEnableHub);
  Connect<&TQVHub::Send>(SlideOff->OnData, SlideEnableHub);
  Connect<&TQVMemory::Write>(SlideEnableHub->OnOut[0], SlideEnabled);
  Connect<&TQVMemory::Value>(SlideGate->IndexPin, SlideEnabled);
  // 6. Hide delay
  Connect<&TQVMemory::Write>(DelayHub->OnOut[0], TagDelay);
  Connect<&TQVEditMultiEx::Pin>(TagDelay->Data, Edge, tag_display::kHideDelay);
  Connect<&TQVTimer::SetInterval>(TagDelay->OnData, TagHideTimer);
  Connect<&TQVTimer::Stop>(DelayHub->OnOut[1], TagHideTimer);
  Connect<&TQVTimer::Start>(DelayHub->OnOut[2], TagHideTimer);
  Connect<&TQVSwitch::TurnOff>(TagHideTimer->OnTimer, TagVisible);
  // 7. Visibility
  Connect<&TQVHub::Send>(TagVisible->OnChange, VisibleHub);
  Connect<&TQVEditMultiEx::Output>(VisibleHub->OnOut[0], Edge, tag_display::kTitleVisible);
  Connect<&TQVIf_else::Compare>(VisibleHub->OnOut[1], ArtistShown);
  Connect<&TQVMultiElementEx::DataOut>(ArtistShown->Op1Pin, ArtistPad, text_padding::kLastKept);
  Connect<&TQVEditMultiEx::Output>(ArtistShown->OnTrue, Edge, tag_display::kArtistVisible);
  Connect<&TQVMemory::Clear>(ArtistShown->OnFalse, ArtistHidden);
  Connect<&TQVEditMultiEx::Output>(ArtistHidden->OnData, Edge, tag_display::kArtistVisible);
  // 8. Slide step
  Connect<&TQVIndexToChanel::Route>(Edge->Inputs[tag_display::kSlideStep], SlideGate);
  Connect<&TQVCounter::Next>(SlideGate->OnChannel[1], SlidePosition);
  Connect<&TQVCase::Check>(SlidePosition->OnCount, SlideEnd);
  Connect<&TQVEditMultiEx::Output>(SlideEnd->OnElse, Edge, tag_display::kLeft);
  Connect<&TQVMemory::Clear>(SlideEnd->OnMatch, SlideOff);
  AttachEdge(container);

  // --- Finishing steps
  TitlePad->SetCreateScheme(&CreateSchemeOf<TClassMultiElementEx_206ACB0>);
  ArtistPad->SetCreateScheme(&CreateSchemeOf<TClassMultiElementEx_206AD60>);
}
