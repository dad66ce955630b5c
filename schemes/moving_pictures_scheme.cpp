#include "schemes/moving_pictures_scheme.h"

#include <memory>
#include <string>

#include "elements/imaging/alpha_shadow.h"
#include "elements/imaging/bitmap.h"
#include "elements/imaging/img_alpha_bmp.h"
#include "elements/imaging/img_get_point.h"
#include "elements/imaging/img_rotate.h"
#include "elements/imaging/resize.h"
#include "elements/logic/chanel_to_index.h"
#include "elements/logic/comparison.h"
#include "elements/logic/counter.h"
#include "elements/logic/get_index_data.h"
#include "elements/logic/hub.h"
#include "elements/logic/if_else.h"
#include "elements/logic/index_to_chanel.h"
#include "elements/logic/math.h"
#include "elements/logic/memory.h"
#include "elements/logic/random.h"
#include "platform/pixels/bitmap_resource.h"
#include "schemes/scheme_parts.h"

namespace {

// Two inputs cover the uses here, x or y and plain or turned: the number of the signalled input
// goes out as the index.
TQVChanelToIndex* AddChanelToIndex(TSchemeBase* s) {
  TQVChanelToIndex* index = s->Add<TQVChanelToIndex>();
  index->Count = 2;
  return index;
}

// The limits are included and the results whole: -1 to 1 gives -1, 0 or 1, and 0 to 1 gives a 0 or
// 1 that serves directly as a gate index.
TQVRandom* AddRandom(TSchemeBase* s, double min, double max) {
  TQVRandom* random = s->Add<TQVRandom>();
  random->Min = min;
  random->Max = max;
  return random;
}

// The zero operands are start values. An operand whose pin is linked is read through the pin; one
// without a link takes the value that came with the trigger, which is how NewPosA and NewPosB get
// the step.
TQVMath* AddMath(TSchemeBase* s, uint8_t op, uint8_t resultType) {
  TQVMath* math = s->Add<TQVMath>();
  math->OpType = op;
  math->Op1 = 0;
  math->Op2 = 0;
  math->ResultType = resultType;
  math->SetDefault(0);
  return math;
}

// A position is remembered from trigger to trigger; `start` is what the first one reads.
TQVMemory* AddPosition(TSchemeBase* s, int32_t start) {
  TQVMemory* memory = s->Add<TQVMemory>();
  memory->SetDefault(IntegerValue(start));
  return memory;
}

// Op2 of 0 serves the lower bound, candidate < 0. The upper-bound compares have Op2Pin linked to a
// window size instead.
TQVIf_else* AddCompare(TSchemeBase* s, uint8_t type) {
  TQVIf_else* compare = s->Add<TQVIf_else>();
  compare->Type = type;
  compare->Op2 = IntegerValue(0);
  return compare;
}

// Color 0 is a start value: both users link ColorPin to a picked key colour.
TQVAlphaShadow* AddAlpha(TSchemeBase* s) {
  TQVAlphaShadow* alpha = s->Add<TQVAlphaShadow>();
  alpha->X = 0;
  alpha->Y = 0;
  alpha->Color = 0;
  alpha->Blur = 0.0;
  alpha->Opacity = 255;
  return alpha;
}

// Position, target and bitmap come through pins at each draw; what is fixed here is that the
// picture's own alpha decides, pixel by pixel, what shows.
TQVImg_AlphaBmp* AddAlphaDraw(TSchemeBase* s) {
  TQVImg_AlphaBmp* draw = s->Add<TQVImg_AlphaBmp>();
  draw->SetDrawSource(1);  // a window, by handle
  draw->X = 0;
  draw->Y = 0;
  draw->Alpha = 255;
  draw->PerPixelAlpha = true;
  return draw;
}

// Pixel (0, 0) is read from the stretched picture, before any turn, so the colour is that of the
// picture's own corner.
TQVImg_GetPoint* AddKeyColor(TSchemeBase* s) {
  TQVImg_GetPoint* point = s->Add<TQVImg_GetPoint>();
  point->SetDrawSource(0);  // a bitmap
  point->X = 0;
  point->Y = 0;
  return point;
}

// A missing or undecodable resource leaves the picture empty: the chain
// then stops at the stretch and nothing is drawn.
TQVBitmap* AddStoredPicture(TSchemeBase* s, const std::string& resource) {
  TQVBitmap* picture = s->Add<TQVBitmap>();
  auto native = std::make_unique<TBitmap>();
  // The picture takes the bitmap over only after a successful load; otherwise the unique_ptr frees
  // it on return.
  if (LoadBitmapResource(resource, *native)) picture->SetPicture(std::move(native));
  return picture;
}

// Both sizes come through pins. Smoothing is off: blending neighbouring pixels would make new
// colours around the shape, and the transparency goes by one colour.
TQVResize* AddResize(TSchemeBase* s) {
  TQVResize* resize = s->Add<TQVResize>();
  resize->Width = 0;
  resize->Height = 0;
  resize->SetSmooth(false);
  return resize;
}

// Both counters start at 0 and are stepped before they are read. Going up, the first angle is 0 +
// 6 = 6; going down, 0 - 6 lies under Min, so the counter continues from Max with 359.
TQVCounter* AddAngle(TSchemeBase* s, uint8_t direction) {
  TQVCounter* counter = s->Add<TQVCounter>();
  counter->Value = 0;
  counter->Min = 0;
  counter->Max = 359;
  counter->Step = 6;
  counter->Direction = direction;
  return counter;
}

// Angle and Background are start values; both users link the pins, the background to the key
// colour, so the corners a turn uncovers become transparent with the rest.
TQVImg_Rotate* AddRotate(TSchemeBase* s) {
  TQVImg_Rotate* rotate = s->Add<TQVImg_Rotate>();
  rotate->Angle = 180.0;
  rotate->Background = 0xFF00000F;
  return rotate;
}

}  // namespace

TClassMultiElementEx_206B0D0::TClassMultiElementEx_206B0D0(TQVMultiElementEx* container,
                                                           QWidget* /*parentControl*/,
                                                           TSchemeBase* parentScheme)
    : ParentScheme(parentScheme) {
  // --- Elements
  AddEdge(moving_pictures::kPoints);
  DrawA = AddAlphaDraw(this);
  AlphaB = AddAlpha(this);
  AlphaA = AddAlpha(this);
  PicturesGate = AddGate(this);
  DirA = AddRandom(this, -1.0, 1.0);
  NewPosA = AddMath(this, TQVMath::opAdd, 0);
  AxisA = AddRandom(this, 0.0, 1.0);
  AxisGateA = AddGate(this);
  PosYA = AddPosition(this, 200);
  PosXA = AddPosition(this, 0);
  StepA = AddMath(this, TQVMath::opMultiply, 0);
  PosSelectA = AddSelector(this);
  AxisIndexA = AddChanelToIndex(this);
  BoundGateA = AddGate(this);
  OutHub = AddHub(this, 2, 1);
  MovedHubA = AddHub(this, 2, 1);
  UnderXA = AddCompare(this, ctLess);
  OverXA = AddCompare(this, ctGreater);
  OverYA = AddCompare(this, ctGreater);
  UnderYA = AddCompare(this, ctLess);
  FarEdgeXA = AddMath(this, TQVMath::opAdd, 1);
  FarEdgeYA = AddMath(this, TQVMath::opAdd, 1);
  KeptHubA = AddHub(this, 4, 1);
  DrawHubA = AddHub(this, 2, 1);
  KeyColorB = AddKeyColor(this);
  KeyColorA = AddKeyColor(this);
  DrawB = AddAlphaDraw(this);
  DirB = AddRandom(this, -1.0, 1.0);
  NewPosB = AddMath(this, TQVMath::opAdd, 0);
  AxisB = AddRandom(this, 0.0, 1.0);
  AxisGateB = AddGate(this);
  PosYB = AddPosition(this, 200);
  PosXB = AddPosition(this, 200);
  StepB = AddMath(this, TQVMath::opMultiply, 0);
  PosSelectB = AddSelector(this);
  AxisIndexB = AddChanelToIndex(this);
  BoundGateB = AddGate(this);
  MovedHubB = AddHub(this, 2, 1);
  UnderXB = AddCompare(this, ctLess);
  OverXB = AddCompare(this, ctGreater);
  OverYB = AddCompare(this, ctGreater);
  UnderYB = AddCompare(this, ctLess);
  FarEdgeXB = AddMath(this, TQVMath::opAdd, 1);
  FarEdgeYB = AddMath(this, TQVMath::opAdd, 1);
  KeptHubB = AddHub(this, 4, 1);
  DrawHubB = AddHub(this, 2, 1);
  RotationGate = AddGate(this);
  PictureA = AddStoredPicture(this, "BITMAP0");
  PictureB = AddStoredPicture(this, "BITMAP1");
  ResizeB = AddResize(this);
  ResizeA = AddResize(this);
  AngleA = AddAngle(this, 1);  // down: 359, 353, ...
  AngleB = AddAngle(this, 0);  // up: 6, 12, ...
  RotateA = AddRotate(this);
  RotateB = AddRotate(this);
  SourceA = AddSelector(this);
  SourceB = AddSelector(this);
  SelectIndex = AddChanelToIndex(this);
  SelectHub = AddHub(this, 1, 2);
  PlainHub = AddHub(this, 1, 2);
  RotateHub = AddHub(this, 1, 2);
  AlphaHub = AddHub(this, 2, 1);

  // --- Links
  // 1. Gate
  Connect<&TQVIndexToChanel::Route>(Edge->Inputs[moving_pictures::kDrawn], PicturesGate);
  Connect<&TQVEditMultiEx::Pin>(PicturesGate->IndexPin, Edge, moving_pictures::kPicturesOn);
  Connect<&TQVHub::Send>(PicturesGate->OnChannel[0], OutHub);
  Connect<&TQVResize::Resize>(PicturesGate->OnChannel[1], ResizeA);
  Connect<&TQVEditMultiEx::Output>(OutHub->OnOut[0], Edge, moving_pictures::kPicturesDrawn);
  // 2. Sizing
  Connect<&TQVBitmap::Bitmap>(ResizeA->SourcePin, PictureA);
  Connect<&TQVEditMultiEx::Pin>(ResizeA->WidthPin, Edge, moving_pictures::kWidth);
  Connect<&TQVEditMultiEx::Pin>(ResizeA->HeightPin, Edge, moving_pictures::kHeight);
  Connect<&TQVResize::Resize>(ResizeA->OnResult, ResizeB);
  Connect<&TQVBitmap::Bitmap>(ResizeB->SourcePin, PictureB);
  Connect<&TQVEditMultiEx::Pin>(ResizeB->WidthPin, Edge, moving_pictures::kWidth);
  Connect<&TQVEditMultiEx::Pin>(ResizeB->HeightPin, Edge, moving_pictures::kHeight);
  Connect<&TQVImg_GetPoint::GetColor>(ResizeB->OnResult, KeyColorA);
  // 3. Key colours
  Connect<&TQVResize::Result>(KeyColorA->TargetPin, ResizeA);
  Connect<&TQVImg_GetPoint::GetColor>(KeyColorA->OnColor, KeyColorB);
  Connect<&TQVResize::Result>(KeyColorB->TargetPin, ResizeB);
  Connect<&TQVIndexToChanel::Route>(KeyColorB->OnColor, RotationGate);
  Connect<&TQVEditMultiEx::Pin>(RotationGate->IndexPin, Edge, moving_pictures::kRotation);
  // 4. Without rotation
  Connect<&TQVHub::Send>(RotationGate->OnChannel[0], PlainHub);
  Connect<&TQVChanelToIndex::Signal>(PlainHub->OnOut[0], SelectIndex, 0);
  Connect<&TQVHub::Send>(PlainHub->OnOut[1], AlphaHub);
  // 5. With rotation
  Connect<&TQVHub::Send>(RotationGate->OnChannel[1], RotateHub);
  Connect<&TQVChanelToIndex::Signal>(RotateHub->OnOut[0], SelectIndex, 1);
  Connect<&TQVCounter::Next>(RotateHub->OnOut[1], AngleA);
  Connect<&TQVCounter::Next>(AngleA->OnCount, AngleB);
  Connect<&TQVImg_Rotate::Rotate>(AngleB->OnCount, RotateA);
  Connect<&TQVImg_Rotate::Rotate>(RotateA->OnResult, RotateB);
  Connect<&TQVHub::Send>(RotateB->OnResult, AlphaHub);
  Connect<&TQVResize::Result>(RotateA->SourcePin, ResizeA);
  Connect<&TQVCounter::Count>(RotateA->AnglePin, AngleA);
  Connect<&TQVImg_GetPoint::Color>(RotateA->BackgroundPin, KeyColorA);
  Connect<&TQVResize::Result>(RotateB->SourcePin, ResizeB);
  Connect<&TQVCounter::Count>(RotateB->AnglePin, AngleB);
  Connect<&TQVImg_GetPoint::Color>(RotateB->BackgroundPin, KeyColorB);
  // 6. Source selection
  Connect<&TQVHub::Send>(SelectIndex->OnIndex, SelectHub);
  Connect<&TQVGetIndexData::Select>(SelectHub->OnOut[0], SourceA);
  Connect<&TQVGetIndexData::Select>(SelectHub->OnOut[1], SourceB);
  Connect<&TQVResize::Result>(SourceA->Data[0], ResizeA);
  Connect<&TQVImg_Rotate::Result>(SourceA->Data[1], RotateA);
  Connect<&TQVResize::Result>(SourceB->Data[0], ResizeB);
  Connect<&TQVImg_Rotate::Result>(SourceB->Data[1], RotateB);
  // 7. Transparency
  Connect<&TQVAlphaShadow::Make>(AlphaHub->OnOut[0], AlphaA);
  Connect<&TQVAlphaShadow::Make>(AlphaA->OnResult, AlphaB);
  Connect<&TQVRandom::Generate>(AlphaB->OnResult, DirA);
  Connect<&TQVGetIndexData::Value>(AlphaA->SourcePin, SourceA);
  Connect<&TQVImg_GetPoint::Color>(AlphaA->ColorPin, KeyColorA);
  Connect<&TQVGetIndexData::Value>(AlphaB->SourcePin, SourceB);
  Connect<&TQVImg_GetPoint::Color>(AlphaB->ColorPin, KeyColorB);
  // 8. Motion of picture A
  Connect<&TQVRandom::Generate>(DirA->OnRandom, AxisA);
  Connect<&TQVIndexToChanel::Route>(AxisA->OnRandom, AxisGateA);
  Connect<&TQVRandom::Random>(AxisGateA->IndexPin, AxisA);
  Connect<&TQVChanelToIndex::Signal>(AxisGateA->OnChannel[0], AxisIndexA, 0);
  Connect<&TQVChanelToIndex::Signal>(AxisGateA->OnChannel[1], AxisIndexA, 1);
  Connect<&TQVGetIndexData::Select>(AxisIndexA->OnIndex, PosSelectA);
  Connect<&TQVMemory::Value>(PosSelectA->Data[0], PosXA);
  Connect<&TQVMemory::Value>(PosSelectA->Data[1], PosYA);
  Connect<&TQVMath::Do>(PosSelectA->OnIndex, StepA);
  Connect<&TQVRandom::Random>(StepA->Op1Pin, DirA);
  Connect<&TQVEditMultiEx::Pin>(StepA->Op2Pin, Edge, moving_pictures::kStep);
  Connect<&TQVMath::Do>(StepA->OnResult, NewPosA);
  Connect<&TQVGetIndexData::Value>(NewPosA->Op2Pin, PosSelectA);
  Connect<&TQVIndexToChanel::Route>(NewPosA->OnResult, BoundGateA);
  Connect<&TQVRandom::Random>(BoundGateA->IndexPin, AxisA);
  //    x
  Connect<&TQVMath::Do>(BoundGateA->OnChannel[0], FarEdgeXA);
  Connect<&TQVMath::Result>(FarEdgeXA->Op1Pin, NewPosA);
  Connect<&TQVEditMultiEx::Pin>(FarEdgeXA->Op2Pin, Edge, moving_pictures::kWidth);
  Connect<&TQVIf_else::Compare>(FarEdgeXA->OnResult, OverXA);
  Connect<&TQVEditMultiEx::Pin>(OverXA->Op2Pin, Edge, moving_pictures::kWindowWidth);
  Connect<&TQVHub::Send>(OverXA->OnTrue, KeptHubA);
  Connect<&TQVIf_else::Compare>(OverXA->OnFalse, UnderXA);
  Connect<&TQVMath::Result>(UnderXA->Op1Pin, NewPosA);
  Connect<&TQVHub::Send>(UnderXA->OnTrue, KeptHubA);
  Connect<&TQVMemory::Write>(UnderXA->OnFalse, PosXA);
  Connect<&TQVMath::Result>(PosXA->Data, NewPosA);
  //    y
  Connect<&TQVMath::Do>(BoundGateA->OnChannel[1], FarEdgeYA);
  Connect<&TQVMath::Result>(FarEdgeYA->Op1Pin, NewPosA);
  Connect<&TQVEditMultiEx::Pin>(FarEdgeYA->Op2Pin, Edge, moving_pictures::kHeight);
  Connect<&TQVIf_else::Compare>(FarEdgeYA->OnResult, OverYA);
  Connect<&TQVEditMultiEx::Pin>(OverYA->Op2Pin, Edge, moving_pictures::kWindowHeight);
  Connect<&TQVHub::Send>(OverYA->OnTrue, KeptHubA);
  Connect<&TQVIf_else::Compare>(OverYA->OnFalse, UnderYA);
  Connect<&TQVMath::Result>(UnderYA->Op1Pin, NewPosA);
  Connect<&TQVHub::Send>(UnderYA->OnTrue, KeptHubA);
  Connect<&TQVMemory::Write>(UnderYA->OnFalse, PosYA);
  Connect<&TQVMath::Result>(PosYA->Data, NewPosA);
  //    moved or kept: draw
  Connect<&TQVHub::Send>(PosXA->OnData, MovedHubA);
  Connect<&TQVHub::Send>(PosYA->OnData, MovedHubA);
  Connect<&TQVHub::Send>(MovedHubA->OnOut[0], DrawHubA);
  Connect<&TQVHub::Send>(KeptHubA->OnOut[0], DrawHubA);
  Connect<&TQVImg_AlphaBmp::Draw>(DrawHubA->OnOut[0], DrawA);
  // 9. Drawing A
  Connect<&TQVEditMultiEx::Pin>(DrawA->TargetPin, Edge, moving_pictures::kTargetHandle);
  Connect<&TQVMemory::Value>(DrawA->XPin, PosXA);
  Connect<&TQVMemory::Value>(DrawA->YPin, PosYA);
  Connect<&TQVAlphaShadow::Result>(DrawA->BitmapPin, AlphaA);
  Connect<&TQVRandom::Generate>(DrawA->OnDraw, DirB);
  // 10. Motion of picture B: as A, but the far edge is twice the candidate
  //     (no size) and both axes are bounded by the window's width
  Connect<&TQVRandom::Generate>(DirB->OnRandom, AxisB);
  Connect<&TQVIndexToChanel::Route>(AxisB->OnRandom, AxisGateB);
  Connect<&TQVRandom::Random>(AxisGateB->IndexPin, AxisB);
  Connect<&TQVChanelToIndex::Signal>(AxisGateB->OnChannel[0], AxisIndexB, 0);
  Connect<&TQVChanelToIndex::Signal>(AxisGateB->OnChannel[1], AxisIndexB, 1);
  Connect<&TQVGetIndexData::Select>(AxisIndexB->OnIndex, PosSelectB);
  Connect<&TQVMemory::Value>(PosSelectB->Data[0], PosXB);
  Connect<&TQVMemory::Value>(PosSelectB->Data[1], PosYB);
  Connect<&TQVMath::Do>(PosSelectB->OnIndex, StepB);
  Connect<&TQVRandom::Random>(StepB->Op1Pin, DirB);
  Connect<&TQVEditMultiEx::Pin>(StepB->Op2Pin, Edge, moving_pictures::kStep);
  Connect<&TQVMath::Do>(StepB->OnResult, NewPosB);
  Connect<&TQVGetIndexData::Value>(NewPosB->Op2Pin, PosSelectB);
  Connect<&TQVIndexToChanel::Route>(NewPosB->OnResult, BoundGateB);
  Connect<&TQVRandom::Random>(BoundGateB->IndexPin, AxisB);
  //    x
  Connect<&TQVMath::Do>(BoundGateB->OnChannel[0], FarEdgeXB);
  Connect<&TQVMath::Result>(FarEdgeXB->Op1Pin, NewPosB);
  Connect<&TQVIf_else::Compare>(FarEdgeXB->OnResult, OverXB);
  Connect<&TQVEditMultiEx::Pin>(OverXB->Op2Pin, Edge, moving_pictures::kWindowWidth);
  Connect<&TQVHub::Send>(OverXB->OnTrue, KeptHubB);
  Connect<&TQVIf_else::Compare>(OverXB->OnFalse, UnderXB);
  Connect<&TQVMath::Result>(UnderXB->Op1Pin, NewPosB);
  Connect<&TQVHub::Send>(UnderXB->OnTrue, KeptHubB);
  Connect<&TQVMemory::Write>(UnderXB->OnFalse, PosXB);
  Connect<&TQVMath::Result>(PosXB->Data, NewPosB);
  //    y
  Connect<&TQVMath::Do>(BoundGateB->OnChannel[1], FarEdgeYB);
  Connect<&TQVMath::Result>(FarEdgeYB->Op1Pin, NewPosB);
  Connect<&TQVIf_else::Compare>(FarEdgeYB->OnResult, OverYB);
  Connect<&TQVEditMultiEx::Pin>(OverYB->Op2Pin, Edge, moving_pictures::kWindowWidth);
  Connect<&TQVHub::Send>(OverYB->OnTrue, KeptHubB);
  Connect<&TQVIf_else::Compare>(OverYB->OnFalse, UnderYB);
  Connect<&TQVMath::Result>(UnderYB->Op1Pin, NewPosB);
  Connect<&TQVHub::Send>(UnderYB->OnTrue, KeptHubB);
  Connect<&TQVMemory::Write>(UnderYB->OnFalse, PosYB);
  Connect<&TQVMath::Result>(PosYB->Data, NewPosB);
  //    moved or kept: draw
  Connect<&TQVHub::Send>(PosXB->OnData, MovedHubB);
  Connect<&TQVHub::Send>(PosYB->OnData, MovedHubB);
  Connect<&TQVHub::Send>(MovedHubB->OnOut[0], DrawHubB);
  Connect<&TQVHub::Send>(KeptHubB->OnOut[0], DrawHubB);
  Connect<&TQVImg_AlphaBmp::Draw>(DrawHubB->OnOut[0], DrawB);
  // 11. Drawing B
  Connect<&TQVEditMultiEx::Pin>(DrawB->TargetPin, Edge, moving_pictures::kTargetHandle);
  Connect<&TQVMemory::Value>(DrawB->XPin, PosXB);
  Connect<&TQVMemory::Value>(DrawB->YPin, PosYB);
  Connect<&TQVAlphaShadow::Result>(DrawB->BitmapPin, AlphaB);
  Connect<&TQVHub::Send>(DrawB->OnDraw, OutHub);
  AttachEdge(container);
}
