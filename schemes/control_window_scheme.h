#pragma once
// The root scheme: the control window ("Окно контроля и отладки") with every
// setting, and the containers that hold every other scheme of the program.
//
// It owns the background picture's road up to the tile mosaic: the picture
// box SourceView shows the chosen source (the stored or a loaded JPEG, the
// video clip copied in by the video buffer window, or the camera preview);
// every frame trigger (a tick of the frame timer, or a sound burst while
// "источник генерации событий кадров" is checked) copies the picture box,
// scales the copy to the output window's size and hands it to the mosaic,
// whose tiles the output window filters and draws. The settings reach the
// mosaic and the output window through their data pins, read at every
// frame. At the start the audio library and the microphone are started and
// the selected source (the video) is applied.
//
// Threads: built, started and destroyed on the GUI thread. Timer-driven
// frames run there; sound-driven frames arrive on the burst worker, whose
// calls into the controls the controls hand to the GUI thread themselves.

#include <memory>

#include "engine/container.h"

class TQVBASS_Init;
class TQVBASS_RecordCenter;
class TQVBASS_Version;
class TQVButton;
class TQVCheckBox;
class TQVEdit;
class TQVHub;
class TQVImage;
class TQVImg_Copy;
class TQVIndexToChanel;
class TQVJpeg;
class TQVLabel;
class TQVMainForm;
class TQVMemory;
class TQVMessage;
class TQVODialog;
class TQVPanel;
class TQVRadioButton;
class TQVResize;
class TQVWebCam;
class TFrameBudget;
class TFrameNotice;

// The tooltip of "загрузка JPG".
inline constexpr const char* kLoadJpgHint = "загрузка картинки JPG в окно источника";
// The tooltip of "загрузка AVI".
inline constexpr const char* kLoadAviHint = "загрузка и показ своего видеоклипа как фона";

// The largest numbers the control window's boxes take (the README lists
// them with their reasons). Every one is far above the start values, so
// what the boxes allowed before up to these numbers draws exactly as it
// did; beyond them a keystroke is undone and a value set from outside is
// brought back to the bound. Boxes whose numbers cost nothing (division,
// step, blur, frame period, tag delay) keep the whole 32-bit range.
//
// A frame runs on the GUI thread from start to end, and the moving
// pictures are stretched, turned and drawn once per tile: the intensity
// bounds the tiles of a frame, the sizes the memory and the work per tile,
// and the frame budget (frame_budget.h) the work of the tiles together.
inline constexpr int32_t kMaxIntensity = 1000;    // 1001 tiles a frame
inline constexpr int32_t kMaxSourceSide = 1024;   // "исходная ширина/высота"
inline constexpr int32_t kMaxPictureSide = 1024;  // the moving pictures' width and height

class TClassMainForm_1FF8B90 : public TSchemeBase {
 public:
  TClassMainForm_1FF8B90();

  // --- Window elements, in creation order
  TQVMainForm* ControlForm;
  TQVLabel* PictureHeightLabel;
  TQVLabel* IntensityLabel;
  TQVLabel* SourceWidthLabel;
  TQVLabel* SourceHeightLabel;
  TQVLabel* AudioTitle;
  TQVButton* StopButton;
  TQVImage* SourceView;
  TQVButton* RestartButton;
  TQVLabel* BurstCountLabel;
  TQVEdit* BurstCountBox;
  TQVButton* LoadMp3Button;
  TQVCheckBox* GlowCheck;
  TQVCheckBox* RandomFilterCheck;
  TQVCheckBox* PlaceRandomCheck;
  TQVCheckBox* FiltersCheck;
  TQVLabel* DivisionLabel;
  TQVEdit* DivisionBox;
  TQVEdit* SourceHeightBox;
  TQVEdit* SourceWidthBox;
  TQVLabel* FramePeriodLabel;
  TQVEdit* FramePeriodBox;
  TQVCheckBox* SampleRandomCheck;
  TQVCheckBox* SoundFramesCheck;
  TQVLabel* BackgroundTitle;
  TQVEdit* IntensityBox;
  TQVLabel* BlurLabel;
  TQVEdit* BlurBox;
  TQVCheckBox* NegativeCheck;
  TQVLabel* TagDelayLabel;
  TQVEdit* TagDelayBox;
  TQVButton* LoadAviButton;
  TQVButton* LoadJpgButton;
  TQVCheckBox* PicturesCheck;
  TQVEdit* PictureHeightBox;
  TQVLabel* PictureWidthLabel;
  TQVEdit* PictureWidthBox;
  TQVLabel* StepLabel;
  TQVEdit* StepBox;
  TQVLabel* PicturesTitle;
  TQVCheckBox* RotationCheck;
  // The sound events that make the frames (sound_events_panel.h), and the
  // tempo heard beside the burst counter.
  TQVLabel* SoundEventsTitle;
  TQVPanel* SoundEventsPanel;
  TQVRadioButton* BurstEventsRadio;
  TQVRadioButton* BeatEventsRadio;
  TQVRadioButton* SecondBeatEventsRadio;
  TQVRadioButton* HalfBeatEventsRadio;
  TQVRadioButton* OnsetEventsRadio;
  TQVLabel* TempoLabel;
  TQVEdit* TempoBox;
  // --- Elements without a window
  TQVWebCam* Camera;
  TQVBASS_Init* AudioInit;
  TQVBASS_Version* AudioVersion;
  TQVMessage* InitErrorBox;
  TQVMessage* VersionErrorBox;
  TQVMultiElementEx* BurstSource;
  TQVMultiElementEx* SourceMemory;
  TQVMessage* RecordErrorBox;
  TQVBASS_RecordCenter* RecordInit;
  TQVMultiElementEx* AudioPlayer;
  TQVMultiElementEx* VideoSource;
  TQVHub* VideoChosenHub;
  TQVMultiElementEx* OutputWindow;
  TQVMultiElementEx* KeyboardControl;
  TQVMultiElementEx* FrameTimer;
  TQVHub* StartHub;
  TQVJpeg* Picture;
  TQVHub* SelectionHub;
  TQVImg_Copy* FrameGrab;
  TQVResize* FrameResize;
  TQVMultiElementEx* Mosaic;
  TQVIndexToChanel* SoundFrameGate;
  TQVHub* FrameHub;
  TQVMultiElementEx* SourceSelector;
  TQVHub* PictureChosenHub;
  TQVHub* CameraChosenHub;
  TQVHub* CameraStopHub;
  TQVMultiElementEx* VideoBuffer;
  TQVHub* VideoOffHub;
  TQVHub* ClipPickedHub;
  TQVHub* KeyHub;
  TQVODialog* JpgDialog;
  TQVHub* JpgFileHub;
  TQVHub* ShowPictureHub;
  // A picked JPEG is first decoded here, and replaces Picture only when it
  // decodes: a damaged file keeps the current picture.
  TQVMemory* JpgFileName;
  TQVJpeg* JpgTrial;
  TQVHub* JpgAcceptHub;
  // Between the intensity box and the mosaic: fewer tiles when they are
  // heavy, so that no frame holds the GUI thread for long (frame_budget.h).
  TFrameBudget* FrameBudget;
  // Told at the end of every frame.
  TFrameNotice* FrameEnd;
};

// The role name the program outside the schemes uses.
using TControlWindowScheme = TClassMainForm_1FF8B90;

std::unique_ptr<TSchemeBase> BuildControlWindowScheme();
