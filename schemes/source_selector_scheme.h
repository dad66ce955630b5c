#pragma once
// The source selector: a bevelled panel in the control window with three
// radio buttons, read from left to right "картинка" (the still picture),
// "видео" (the video clip, selected at the start) and "Камера" (the web
// camera). It reports every click, also on the button already selected, and
// answers which button is selected.
//
// Container points (the outside is the control window scheme):
//   input 0               selects "видео" without a click (a clip was
//                         picked); reports nothing
//   outputs 0, 1, 2       "картинка", "Камера", "видео" clicked (empty value)
//   data outputs 0, 1, 2  whether "картинка", "Камера", "видео" is
//                         selected (1 or 0)
//
// Threads: GUI thread; the data outputs answer from any thread.

#include "engine/container.h"

class TQVPanel;
class TQVRadioButton;

// The container's points by name, as the comment above numbers them; the
// counts size the container and its edge.
namespace source_selector {
enum Input : uint16_t { kSelectVideo, kInputCount };
enum Output : uint16_t { kPictureClicked, kCameraClicked, kVideoClicked, kOutputCount };
enum Pin : uint16_t { kPinCount };
enum DataOutput : uint16_t { kPictureChecked, kCameraChecked, kVideoChecked, kDataOutputCount };
inline constexpr TPointCounts kPoints{"source selector", kInputCount, kOutputCount, kPinCount,
                                      kDataOutputCount};
}  // namespace source_selector

class TClassChildPanelEx_3B55A10 : public TClassMultiBase {
 public:
  TClassChildPanelEx_3B55A10(TQVMultiElementEx* container, QWidget* parentControl,
                             TSchemeBase* parentScheme);

  TQVPanel* SelectorPanel;
  TQVRadioButton* CameraRadio;
  TQVRadioButton* VideoRadio;
  TQVRadioButton* PictureRadio;
  TSchemeBase* ParentScheme;
};

// The role name the program outside the schemes uses.
using TSourceSelectorScheme = TClassChildPanelEx_3B55A10;
