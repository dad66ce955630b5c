#include "schemes/source_memory_scheme.h"

#include "elements/logic/case.h"
#include "elements/logic/memory.h"

namespace {

// Matches the integer 1 (a selected button) and then sends the empty value.
TQVCase* AddMatch(TSchemeBase* s) {
  TQVCase* match = s->Add<TQVCase>();
  match->Value = IntegerValue(1);
  MakeEmpty(match->Result);
  return match;
}

}  // namespace

TClassMultiElementEx_20684D0::TClassMultiElementEx_20684D0(TQVMultiElementEx* container,
                                                           QWidget* /*parentControl*/,
                                                           TSchemeBase* parentScheme)
    : ParentScheme(parentScheme) {
  // --- Elements
  AddEdge(source_memory::kPoints);
  PictureState = Add<TQVMemory>();
  CameraState = Add<TQVMemory>();
  PictureMatch = AddMatch(this);
  CameraMatch = AddMatch(this);
  VideoState = Add<TQVMemory>();
  VideoMatch = AddMatch(this);

  // --- Links
  // 1. Picture
  Connect<&TQVMemory::Write>(Edge->Inputs[source_memory::kLook], PictureState);
  Connect<&TQVEditMultiEx::Pin>(PictureState->Data, Edge, source_memory::kPictureSelected);
  Connect<&TQVCase::Check>(PictureState->OnData, PictureMatch);
  Connect<&TQVEditMultiEx::Output>(PictureMatch->OnMatch, Edge, source_memory::kPictureChosen);
  Connect<&TQVMemory::Write>(PictureMatch->OnElse, CameraState);
  // 2. Camera
  Connect<&TQVEditMultiEx::Pin>(CameraState->Data, Edge, source_memory::kCameraSelected);
  Connect<&TQVCase::Check>(CameraState->OnData, CameraMatch);
  Connect<&TQVEditMultiEx::Output>(CameraMatch->OnMatch, Edge, source_memory::kCameraChosen);
  Connect<&TQVMemory::Write>(CameraMatch->OnElse, VideoState);
  // 3. Video (VideoMatch.OnElse stays unconnected)
  Connect<&TQVEditMultiEx::Pin>(VideoState->Data, Edge, source_memory::kVideoSelected);
  Connect<&TQVCase::Check>(VideoState->OnData, VideoMatch);
  Connect<&TQVEditMultiEx::Output>(VideoMatch->OnMatch, Edge, source_memory::kVideoChosen);
  AttachEdge(container);
}
