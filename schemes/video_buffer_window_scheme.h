#pragma once
// The video buffer window: a hidden, borderless, white 400 x 400 window the
// clip player draws into, letterboxed. When the video has started the window
// is shown and, every 10 ms, the clip's own rectangle in it (as the player
// reports it through data pins 3 to 6) is copied, stretched to the size of
// the control window's picture box and drawn into it; the frame chain takes
// the background from there.
//
// The rectangle comes from the player rather than from the window's pixels:
// a clip of any shape (landscape, portrait, square) and a clip whose picture
// starts white are copied exactly, with none of the white bars. While
// nothing plays the rectangle is empty and nothing is copied.
//
// Container points (the outside is the control window scheme):
//   input 0         the video source has started the clip: show, copy
//   input 1         another background was chosen: stop copying, hide
//   input 2         the window's opacity (as the form's SetAlphaBlend)
//   data output 0   the window's handle, for the clip player
//   data pin 0      the picture box's window handle
//   data pins 1, 2  the picture box's client width and height
//   data pins 3..6  the clip's rectangle in the window: left, top, width,
//                   height
//
// Threads: GUI thread; the copy timer ticks there. The copy takes whatever
// frame the player's thread has drawn into the window's surface at that
// moment.

#include "engine/container.h"

class TQVHub;
class TQVImg_Bmp;
class TQVImg_Copy;
class TQVMainForm;
class TQVResize;
class TQVSwitch;
class TQVTimer;

// The container's points by name, as the comment above numbers them; the
// counts size the container and its edge.
namespace video_buffer_window {
enum Input : uint16_t { kShow, kHide, kAlpha, kInputCount };
enum Output : uint16_t { kOutputCount };
enum Pin : uint16_t {
  kTargetHandle,
  kTargetWidth,
  kTargetHeight,
  kClipLeft,
  kClipTop,
  kClipWidth,
  kClipHeight,
  kPinCount
};
enum DataOutput : uint16_t { kHandle, kDataOutputCount };
inline constexpr TPointCounts kPoints{"video buffer window", kInputCount, kOutputCount, kPinCount,
                                      kDataOutputCount};
}  // namespace video_buffer_window

class TClassChildFormEx_3B55F90 : public TClassMultiBase {
 public:
  TClassChildFormEx_3B55F90(TQVMultiElementEx* container, QWidget* parentControl,
                            TSchemeBase* parentScheme);

  TQVMainForm* BufferForm;
  TQVImg_Copy* FrameCopy;
  TQVImg_Bmp* FrameDraw;
  TQVResize* FrameResize;
  TQVTimer* CopyTimer;
  TQVHub* ShowHub;
  TQVSwitch* VisibleSwitch;
  TQVHub* HideHub;
  TSchemeBase* ParentScheme;
};

// The role name the program outside the schemes uses.
using TVideoBufferWindowScheme = TClassChildFormEx_3B55F90;
