#pragma once
// The tag display: announces every track that starts. It reads the track's
// tags (or, for the stored track, takes the labels' own caption), pads
// title and artist, shows the two tag labels of the output window and
// slides them from x = 400 to x = 12, 2 pixels per slide step; a timer
// hides them again after the delay set in the control window.
//
// Container points (the outside is the output window scheme):
//   input 0        a track of the user's starts: its file name
//   input 1        one slide step (after each drawing of the moving pictures)
//   input 2        the stored track starts
//   output 0       the labels' left edge (integer)
//   output 1       the title label: 1 show, 0 hide
//   output 2       the texts changed: the labels re-read them
//   output 3       the artist label: 1 show, 0 hide (hidden without an artist)
//   data output 0  the padded title
//   data output 1  the padded artist (empty when the track has none)
//   data pin 0     the hide delay in milliseconds
//
// Every track is announced with its own texts, also one that starts while
// the labels of the one before are shown: they take the new texts, slide in
// again from the right and stay for the whole delay from that start. A file
// without tags has its file name as the title (TQVMP3_Info).
//
// Threads: inputs 0 and 2 and the hide timer on the GUI thread; input 1 on
// whichever thread draws the frame (the GUI thread in this program, see the
// sound-burst source).

#include "engine/container.h"

class TQVArrayRW;
class TQVCounter;
class TQVCase;
class TQVHub;
class TQVIf_else;
class TQVIndexToChanel;
class TQVMemory;
class TQVMP3_Info;
class TQVSwitch;
class TQVTimer;

// The container's points by name, as the comment above numbers them; the
// counts size the container and its edge.
namespace tag_display {
enum Input : uint16_t { kUserTrack, kSlideStep, kStoredTrack, kInputCount };
enum Output : uint16_t { kLeft, kTitleVisible, kTextsChanged, kArtistVisible, kOutputCount };
enum Pin : uint16_t { kHideDelay, kPinCount };
enum DataOutput : uint16_t { kTitle, kArtist, kDataOutputCount };
inline constexpr TPointCounts kPoints{"tag display", kInputCount, kOutputCount, kPinCount,
                                      kDataOutputCount};
}  // namespace tag_display

class TClassMultiElementEx_206A520 : public TClassMultiBase {
 public:
  TClassMultiElementEx_206A520(TQVMultiElementEx* container, QWidget* parentControl,
                               TSchemeBase* parentScheme);

  TQVMP3_Info* TagReader;
  TQVHub* NewTrackHub;
  TQVTimer* TagHideTimer;
  TQVArrayRW* TitleReader;
  TQVArrayRW* ArtistReader;
  TQVMemory* NoText;
  TQVHub* ForgetHub;
  TQVHub* StoredTrackHub;
  TQVMemory* StoredTrackText;
  TQVHub* StoredTextHub;
  TQVHub* TrackStartHub;
  TQVIndexToChanel* SlideGate;
  TQVMemory* SlideEnabled;
  TQVMemory* SlideOn;
  TQVMemory* SlideOff;
  TQVHub* SlideEnableHub;
  TQVMemory* TagDelay;
  TQVHub* DelayHub;
  TQVCounter* SlidePosition;
  TQVCase* SlideEnd;
  TQVSwitch* TagVisible;
  TQVHub* VisibleHub;
  TQVIf_else* ArtistShown;
  TQVMemory* ArtistHidden;
  TQVMultiElementEx* TitlePad;
  TQVMultiElementEx* ArtistPad;
  TSchemeBase* ParentScheme;
};

// What the stored track's labels read: the caption the labels are made
// with, as the program has always shown it for its own track.
inline constexpr const char* kStoredTrackText = "GLabel";

// The role name the program outside the schemes uses.
using TTagDisplayScheme = TClassMultiElementEx_206A520;
