#pragma once
// The moving pictures: two stored pictures stretched to the size set in the
// control window, optionally turned a further 6 degrees per trigger (A one
// way, B the other), made see-through where they have the colour of their
// top-left corner, moved one random step each and alpha-blended straight onto
// the output window's picture element.
//
// Container points (the outside is the output window scheme):
//   input 0       one trigger, after every bitmap drawn on the output window
//   output 0      after both pictures are drawn (or at once with pictures off):
//                 one step of the tag display
//   data pin 0    pictures on (1) or off (0)
//   data pin 1    width of both pictures
//   data pin 2    height of both pictures
//   data pin 3    step in pixels
//   data pin 4    window handle of the picture element drawn on
//   data pin 5    the output window's width
//   data pin 6    the output window's height
//   data pin 7    rotation on (1) or off (0)
//
// Motion rules, per trigger: a direction from {-1, 0, 1} and an axis from
// {x, y}, each equally likely, from the shared generator. A takes the step
// when it stays wholly inside the window on that axis; B when
// 0 <= candidate and 2 x candidate <= the window's width, on both axes (its
// size and the window's height never enter), so B keeps to the square from
// 0 to half the window's width. A starts at (0, 200), B at (200, 200).
//
// Threads: the thread that draws the output window's bitmaps (the GUI
// thread in this program).

#include "engine/container.h"

class TQVAlphaShadow;
class TQVBitmap;
class TQVChanelToIndex;
class TQVCounter;
class TQVGetIndexData;
class TQVHub;
class TQVIf_else;
class TQVImg_AlphaBmp;
class TQVImg_GetPoint;
class TQVImg_Rotate;
class TQVIndexToChanel;
class TQVMath;
class TQVMemory;
class TQVRandom;
class TQVResize;

// The container's points by name, as the comment above numbers them; the
// counts size the container and its edge.
namespace moving_pictures {
enum Input : uint16_t { kDrawn, kInputCount };
enum Output : uint16_t { kPicturesDrawn, kOutputCount };
enum Pin : uint16_t {
  kPicturesOn,
  kWidth,
  kHeight,
  kStep,
  kTargetHandle,
  kWindowWidth,
  kWindowHeight,
  kRotation,
  kPinCount
};
enum DataOutput : uint16_t { kDataOutputCount };
inline constexpr TPointCounts kPoints{"moving pictures", kInputCount, kOutputCount, kPinCount,
                                      kDataOutputCount};
}  // namespace moving_pictures

class TClassMultiElementEx_206B0D0 : public TClassMultiBase {
 public:
  TClassMultiElementEx_206B0D0(TQVMultiElementEx* container, QWidget* parentControl,
                               TSchemeBase* parentScheme);

  TQVImg_AlphaBmp* DrawA;
  TQVAlphaShadow* AlphaB;
  TQVAlphaShadow* AlphaA;
  TQVIndexToChanel* PicturesGate;
  TQVRandom* DirA;
  TQVMath* NewPosA;
  TQVRandom* AxisA;
  TQVIndexToChanel* AxisGateA;
  TQVMemory* PosYA;
  TQVMemory* PosXA;
  TQVMath* StepA;
  TQVGetIndexData* PosSelectA;
  TQVChanelToIndex* AxisIndexA;
  TQVIndexToChanel* BoundGateA;
  TQVHub* OutHub;
  TQVHub* MovedHubA;
  TQVIf_else* UnderXA;
  TQVIf_else* OverXA;
  TQVIf_else* OverYA;
  TQVIf_else* UnderYA;
  TQVMath* FarEdgeXA;
  TQVMath* FarEdgeYA;
  TQVHub* KeptHubA;
  TQVHub* DrawHubA;
  TQVImg_GetPoint* KeyColorB;
  TQVImg_GetPoint* KeyColorA;
  TQVImg_AlphaBmp* DrawB;
  TQVRandom* DirB;
  TQVMath* NewPosB;
  TQVRandom* AxisB;
  TQVIndexToChanel* AxisGateB;
  TQVMemory* PosYB;
  TQVMemory* PosXB;
  TQVMath* StepB;
  TQVGetIndexData* PosSelectB;
  TQVChanelToIndex* AxisIndexB;
  TQVIndexToChanel* BoundGateB;
  TQVHub* MovedHubB;
  TQVIf_else* UnderXB;
  TQVIf_else* OverXB;
  TQVIf_else* OverYB;
  TQVIf_else* UnderYB;
  TQVMath* FarEdgeXB;
  TQVMath* FarEdgeYB;
  TQVHub* KeptHubB;
  TQVHub* DrawHubB;
  TQVIndexToChanel* RotationGate;
  TQVBitmap* PictureA;
  TQVBitmap* PictureB;
  TQVResize* ResizeB;
  TQVResize* ResizeA;
  TQVCounter* AngleA;
  TQVCounter* AngleB;
  TQVImg_Rotate* RotateA;
  TQVImg_Rotate* RotateB;
  TQVGetIndexData* SourceA;
  TQVGetIndexData* SourceB;
  TQVChanelToIndex* SelectIndex;
  TQVHub* SelectHub;
  TQVHub* PlainHub;
  TQVHub* RotateHub;
  TQVHub* AlphaHub;
  TSchemeBase* ParentScheme;
};

// The role name the program outside the schemes uses.
using TMovingPicturesScheme = TClassMultiElementEx_206B0D0;
