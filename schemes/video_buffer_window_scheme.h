#pragma once
// The video buffer window: a hidden, borderless, white 400 x 400 window the
// clip player draws into, letterboxed. When the video has started the window
// is shown, its pixel column x = 10 is scanned from the top for the first
// row that is not white, and from then on, every 10 ms, the band of the
// window that holds the picture (that row down to as far from the bottom)
// is copied, stretched to the size of the control window's picture box and
// drawn into it; the frame chain takes the background from there.
//
// A column that is white all the way down (no clip drawn yet, or a clip that
// leaves column 10 white) gives no band: nothing is copied, and the column
// is scanned again every 100 ms until a picture shows up or input 1 stops
// the video. A band of height 0 or less copies nothing.
//
// Container points (the outside is the control window scheme):
//   input 0        the video source has started the clip: show, scan, copy
//   input 1        another background was chosen: stop copying, hide
//   input 2        the window's opacity (as the form's SetAlphaBlend)
//   data output 0  the window's handle, for the clip player
//   data pin 0     the picture box's window handle
//   data pins 1, 2 the picture box's client width and height
//
// Threads: GUI thread; both timers tick there. The copy takes whatever frame
// the player's thread has drawn into the window's surface at that moment.

#include "engine/container.h"

class TQVFor;
class TQVHub;
class TQVIf_else;
class TQVImg_Bmp;
class TQVImg_Copy;
class TQVImg_GetPoint;
class TQVMainForm;
class TQVMath;
class TQVMemory;
class TQVResize;
class TQVSwitch;
class TQVTimer;

class TClassChildFormEx_3B55F90 : public TClassMultiBase {
 public:
  TClassChildFormEx_3B55F90(TQVMultiElementEx* container, QWidget* parentControl,
                            TSchemeBase* parentScheme);

  TQVMainForm* BufferForm;
  TQVImg_Copy* FrameCopy;
  TQVImg_Bmp* FrameDraw;
  TQVResize* FrameResize;
  TQVImg_GetPoint* EdgeProbe;
  TQVFor* RowScan;
  TQVTimer* ScanTimer;
  TQVIf_else* NotWhite;
  TQVHub* FoundHub;
  TQVMath* BandHeight;
  TQVMemory* White;
  TQVTimer* CopyTimer;
  TQVMemory* BandTop;
  TQVHub* ShowHub;
  TQVSwitch* VisibleSwitch;
  TQVHub* HideHub;
  TQVMath* DoubleTop;
  TSchemeBase* ParentScheme;
};
