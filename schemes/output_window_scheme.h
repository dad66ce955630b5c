#pragma once
// The output window: the borderless, maximised window the visualisation is
// drawn on. Every bitmap that reaches input 0 (a tile of the mosaic, or the
// whole frame) passes the filter chain the control window's check boxes
// choose and is drawn 1:1 onto the picture element at the position data pins
// 0 and 1 give; after each drawing the moving pictures are drawn over it and
// the tag labels slide one step. A double click on the picture toggles the
// window between maximised and its normal 300 x 300 placement.
//
// Filters, per bitmap, with f = filters on, r = random choice, g = glow,
// n = negative:
//   f 0                none
//   f 1, r 0           blur, then glow if g, then negative if n
//   f 1, r 1, coin 0   none
//   f 1, r 1, coin 1   as f 1, r 0
// (the coin is thrown once per bitmap from the shared generator).
//
// Container points (the outside is the control window scheme):
//   input 0          a tile or a whole frame
//   input 1          a track of the user's starts: its file name (for the
//                    tag display)
//   input 2          the stored track starts (for the tag display)
//   data output 0    the window's client width
//   data output 1    the window's client height
//   data pins 0, 1   drawing position X, Y
//   data pin 2       blur radius
//   data pins 3-6    glow, negative, random filter choice, filters on/off
//   data pin 7       tag delay in ms
//   data pins 8-12   moving pictures on/off, width, height, step, rotation
//
// Nothing keeps the window's content: a repaint of the picture element
// (after a resize, for instance) paints it black, and the next bitmaps draw
// over the black.
//
// Threads: GUI thread (input 0 on the thread that drives the frame, which is
// the GUI thread in this program; the blur joins its own workers).

#include "engine/container.h"

class TQVHub;
class TQVImage;
class TQVImg_Bmp;
class TQVIndexToChanel;
class TQVGlow;
class TQVMainForm;
class TQVNegative;
class TQVPBlur;
class TQVRandom;
class TQVSwitch;
class TQVWinTools;
class TqvGLabel;

// The container's points by name, as the comment above numbers them; the
// counts size the container and its edge.
namespace output_window {
enum Input : uint16_t { kTile, kUserTrack, kStoredTrack, kInputCount };
enum Output : uint16_t { kOutputCount };
enum Pin : uint16_t {
  kX,
  kY,
  kBlurRadius,
  kGlow,
  kNegative,
  kRandomFilter,
  kFilters,
  kTagDelay,
  kPictures,
  kPictureWidth,
  kPictureHeight,
  kPictureStep,
  kRotation,
  kPinCount
};
enum DataOutput : uint16_t { kClientWidth, kClientHeight, kDataOutputCount };
inline constexpr TPointCounts kPoints{"output window", kInputCount, kOutputCount, kPinCount,
                                      kDataOutputCount};
}  // namespace output_window

class TClassChildFormEx_2069970 : public TClassMultiBase {
 public:
  TClassChildFormEx_2069970(TQVMultiElementEx* container, QWidget* parentControl,
                            TSchemeBase* parentScheme);

  TQVMainForm* OutputForm;
  TQVImage* ScreenView;
  TQVWinTools* WindowTools;
  TQVSwitch* FullScreenSwitch;
  TQVImg_Bmp* TileDraw;
  TQVPBlur* BlurFilter;
  TQVNegative* NegativeFilter;
  TQVGlow* GlowFilter;
  TQVIndexToChanel* NegativeGate;
  TQVIndexToChanel* GlowGate;
  TQVHub* AfterGlowHub;
  TQVHub* AfterNegativeHub;
  TQVIndexToChanel* RandomFilterGate;
  TQVRandom* FilterCoin;
  TQVHub* CoinHub;
  TQVIndexToChanel* CoinGate;
  TQVHub* BlurHub;
  TQVHub* DrawHub;
  TQVIndexToChanel* FiltersGate;
  TQVMultiElementEx* TagDisplay;
  TQVMultiElementEx* MovingPictures;
  TqvGLabel* ArtistLabel;
  TqvGLabel* TitleLabel;
  TQVHub* LeftHub;
  TQVHub* TextHub;
  TSchemeBase* ParentScheme;
};

// The role name the program outside the schemes uses.
using TOutputWindowScheme = TClassChildFormEx_2069970;
