#pragma once
// The tag display: when a track starts, reads its ID3 tags, pads title and
// artist, shows the two tag labels of the output window and slides them from
// x = 400 to x = 12, 2 pixels per slide step; a timer hides them again after
// the delay set in the control window.
//
// Container points (the outside is the output window scheme):
//   input 0        the starting track's file name
//   input 1        one slide step (after each drawing of the moving pictures)
//   output 0       the labels' left edge (integer)
//   output 1       1 show, 0 hide
//   output 2       the padded artist: the labels re-read their texts
//   data output 0  the padded title
//   data output 1  the padded artist
//   data pin 0     the hide delay in milliseconds
//
// A file without an ID3 v1 tag gives no texts (the labels keep their old
// ones) but is shown and slides all the same. A track that arrives while the
// labels are shown flips them off for that track.
//
// Threads: input 0 and the hide timer on the GUI thread; input 1 on whichever
// thread draws the frame (the GUI thread in this program, see the sound-burst
// source).

#include "engine/container.h"

class TQVArrayRW;
class TQVCase;
class TQVCounter;
class TQVHub;
class TQVIndexToChanel;
class TQVMemory;
class TQVMP3_Info;
class TQVSwitch;
class TQVTimer;

class TClassMultiElementEx_206A520 : public TClassMultiBase {
 public:
  TClassMultiElementEx_206A520(TQVMultiElementEx* container, QWidget* parentControl,
                               TSchemeBase* parentScheme);

  TQVMP3_Info* TagReader;
  TQVHub* NewTrackHub;
  TQVTimer* TagHideTimer;
  TQVArrayRW* TitleReader;
  TQVArrayRW* ArtistReader;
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
  TQVMultiElementEx* TitlePad;
  TQVMultiElementEx* ArtistPad;
  TSchemeBase* ParentScheme;
};
