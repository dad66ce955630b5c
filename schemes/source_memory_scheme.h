#pragma once
// The selection memory: turns a change of the background choice into
// exactly one of three signals by looking at the selector's three buttons in
// the fixed order picture, camera, video and firing the output of the first
// one selected. None fires when no button is selected.
//
// Container points (the outside is the control window scheme):
//   input 0           any value: look at the buttons now (every click, and
//                     the program start)
//   outputs 0, 1, 2   picture, camera, video chosen (empty value)
//   data pins 0, 1, 2 whether "картинка", "Камера", "видео" is selected
//
// Threads: the thread of input 0 (the GUI thread in this program).

#include "engine/container.h"

class TQVCase;
class TQVMemory;

// The container's points by name, as the comment above numbers them; the
// counts size the container and its edge.
namespace source_memory {
enum Input : uint16_t { kLook, kInputCount };
enum Output : uint16_t { kPictureChosen, kCameraChosen, kVideoChosen, kOutputCount };
enum Pin : uint16_t { kPictureSelected, kCameraSelected, kVideoSelected, kPinCount };
enum DataOutput : uint16_t { kDataOutputCount };
inline constexpr TPointCounts kPoints{"source memory", kInputCount, kOutputCount, kPinCount,
                                      kDataOutputCount};
}  // namespace source_memory

class TClassMultiElementEx_20684D0 : public TClassMultiBase {
 public:
  TClassMultiElementEx_20684D0(TQVMultiElementEx* container, QWidget* parentControl,
                               TSchemeBase* parentScheme);

  TQVMemory* PictureState;
  TQVMemory* CameraState;
  TQVCase* PictureMatch;
  TQVCase* CameraMatch;
  TQVMemory* VideoState;
  TQVCase* VideoMatch;
  TSchemeBase* ParentScheme;
};

// The role name the program outside the schemes uses.
using TSourceMemoryScheme = TClassMultiElementEx_20684D0;
