#pragma once
// The video source: plays a clip into the video buffer window, from which
// that scheme copies the frames that become the background. The clip is the
// one stored in the program (written once to a temporary file) or an AVI
// file the user picks. Every start goes the same way: the player is stopped,
// about a second later the clip is played and fitted to the window, about a
// second after that once more, then output 0 says the video is running.
//
// Container points (the outside is the control window scheme):
//   input 0          the video source was chosen: play the stored clip
//   input 1          "загрузка AVI": stop, pick a file, and play it once
//                    picked (a cancelled dialog leaves the player stopped)
//   input 2          another background was chosen: the player stops and
//                    play steps still pending do nothing, output 0 included
//   output 0         the video is running (empty value)
//   output 1         a clip was picked: the video is now the background
//   data pin 0       the window the clip plays in
//   data outputs 0-3 the clip's rectangle in that window (left, top, width,
//                    height); 0 each while nothing plays

// A picked clip stays the clip until input 0 selects the stored one again.
// A clip that cannot be played shows nothing.
//
// Threads: GUI thread; both timers tick there, the player decodes on its
// own threads.

#include <memory>

#include "engine/container.h"

class TQVChanelToIndex;
class TQVDirectShowPlayer;
class TQVGetIndexData;
class TQVHub;
class TQVIndexToChanel;
class TQVMemory;
class TQVODialog;
class TQVTempFileStream;
class TQVTimer;
class TStream;

// The container's points by name, as the comment above numbers them; the
// counts size the container and its edge.
namespace video_source {
enum Input : uint16_t { kStoredClip, kPickClip, kStop, kInputCount };
enum Output : uint16_t { kRunning, kClipPicked, kOutputCount };
enum Pin : uint16_t { kPlayWindow, kPinCount };
enum DataOutput : uint16_t { kVideoLeft, kVideoTop, kVideoWidth, kVideoHeight, kDataOutputCount };
inline constexpr TPointCounts kPoints{"video source", kInputCount, kOutputCount, kPinCount,
                                      kDataOutputCount};
}  // namespace video_source

class TClassMultiElementEx_2068A50 : public TClassMultiBase {
 public:
  TClassMultiElementEx_2068A50(TQVMultiElementEx* container, QWidget* parentControl,
                               TSchemeBase* parentScheme);
  ~TClassMultiElementEx_2068A50() override;

  TQVTempFileStream* ClipTempFile;
  TQVDirectShowPlayer* ClipPlayer;
  TQVODialog* ClipDialog;
  TQVHub* PickHub;
  TQVTimer* FirstPlayTimer;
  TQVHub* PlayHub;
  TQVHub* RestartHub;
  TQVMemory* SavedMark;
  TQVMemory* ClipSaved;
  TQVIndexToChanel* SaveOnceSwitch;
  TQVHub* AfterSaveHub;
  TQVHub* ClipStopHub;
  TQVTimer* SecondPlayTimer;
  TQVChanelToIndex* SourceIndex;
  TQVHub* StoredClipHub;
  TQVHub* PickedClipHub;
  TQVGetIndexData* ClipFileSelect;
  TQVMemory* PickedClipName;
  TQVMemory* PlayWanted;
  TQVMemory* PlayOn;
  TQVMemory* PlayOff;
  TQVIndexToChanel* PlayGate;
  TQVIndexToChanel* RunningGate;
  TQVHub* VideoOffHub;
  TQVHub* ClipPickedHub;
  TSchemeBase* ParentScheme;

 private:
  // The stored clip's bytes; ClipTempFile reads them only when it saves.
  std::unique_ptr<TStream> clipStream_;
};

// The role name the program outside the schemes uses.
using TVideoSourceScheme = TClassMultiElementEx_2068A50;
