#pragma once
// The sound-burst source: listens to the microphone and turns every burst of
// sound into a count step and a frame trigger; or, when another sound event
// is chosen, every beat, second beat, half beat or onset the beat detector
// finds into the frame trigger (the bursts are still counted).
//
// Container points (the outside is the control window scheme):
//   input 0     the microphone has been initialised: start recording
//   input 1     a tap on the beat (tap tempo)
//   input 2     the taps are cleared
//   output 0    the number of bursts so far, plain decimal text ("1", "2", ...;
//               after 2000000000 comes "0")
//   output 1    the sound-driven frame trigger (empty value)
//   output 2    the tempo's text when it changes ("128.0 BPM", "—"), looked
//               at four times a second on the GUI thread
//   pins 0-3    1 when every beat, every second beat, every half beat, every
//               onset makes the frames (none: the bursts do); read on the
//               recording thread, so they must answer from any thread
//
// Threads: the recorded blocks are scanned on the recording thread; a burst
// starts the burst worker, which hands the count and the trigger to the GUI
// thread (OnSyncExecute) and waits there, so the whole frame chain behind
// output 1 runs on the GUI thread like a timer-driven frame. A burst that
// ends while that frame is being made finds the worker still running and is
// dropped, never queued. The beat detector analyses the same blocks on the
// recording thread after the burst detector, and its events take the same
// road through a worker of their own (no delay: a beat is told when it is
// due), dropped the same way while their frame is being made.

#include "engine/container.h"

class TQVBASS_RecordStart;
class TQVBeatDetector;
class TQVIndexToChanel;
class TQVTimer;
class TQVConvertor;
class TQVCounter;
class TQVHub;
class TQVThread;
class TQVVolumeDetector;

// The container's points by name, as the comment above numbers them; the
// counts size the container and its edge.
namespace sound_burst_source {
enum Input : uint16_t { kRecordReady, kTap, kClearTaps, kInputCount };
enum Output : uint16_t { kBurstCount, kSoundFrame, kTempo, kOutputCount };
enum Pin : uint16_t {
  kBeatsChosen,
  kSecondBeatsChosen,
  kHalfBeatsChosen,
  kOnsetsChosen,
  kPinCount
};
enum DataOutput : uint16_t { kDataOutputCount };
inline constexpr TPointCounts kPoints{"sound burst source", kInputCount, kOutputCount, kPinCount,
                                      kDataOutputCount};
}  // namespace sound_burst_source

class TClassMultiElementEx_2068630 : public TClassMultiBase {
 public:
  TClassMultiElementEx_2068630(TQVMultiElementEx* container, QWidget* parentControl,
                               TSchemeBase* parentScheme);

  TQVVolumeDetector* BurstDetector;
  TQVBASS_RecordStart* BurstRecorder;
  TQVConvertor* BurstCountText;
  TQVThread* BurstThread;
  TQVCounter* BurstCounter;
  TQVHub* BurstHub;
  TQVHub* BlockHub;
  TQVBeatDetector* BeatDetector;
  TQVThread* BeatThread;
  TQVIndexToChanel* BurstFrameGate;
  TQVTimer* TempoTimer;
  TSchemeBase* ParentScheme;
};

// The role name the program outside the schemes uses.
using TSoundBurstSourceScheme = TClassMultiElementEx_2068630;
