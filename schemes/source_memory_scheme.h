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
