#include "schemes/sound_burst_source_scheme.h"

#include "elements/logic/convertor.h"
#include "elements/logic/counter.h"
#include "elements/logic/hub.h"
#include "elements/logic/index_to_chanel.h"
#include "elements/logic/thread.h"
#include "elements/logic/timer.h"
#include "elements/media/bass_record_start.h"
#include "elements/media/beat_detector.h"
#include "elements/media/volume_detector.h"

TClassMultiElementEx_2068630::TClassMultiElementEx_2068630(TQVMultiElementEx* container, QWidget*,
                                                           TSchemeBase* parentScheme)
    : ParentScheme(parentScheme) {
  // --- Elements
  AddEdge(sound_burst_source::kPoints);

  BurstDetector = Add<TQVVolumeDetector>();
  BurstDetector->Threshold = 5000;
  BurstDetector->StartCount = 1;
  BurstDetector->StopCount = 100;

  BurstRecorder = Add<TQVBASS_RecordStart>();
  BurstRecorder->FileName = "";
  BurstRecorder->Freq = 44100;
  BurstRecorder->Channels = 1;
  BurstRecorder->Mode = 1;  // memory: each block goes out through OnData

  BurstCountText = Add<TQVConvertor>();
  BurstCountText->Mode = 0;
  BurstCountText->Digits = 2;
  BurstCountText->Char = "";  // no padding

  BurstThread = Add<TQVThread>();
  BurstThread->Delay = 5;
  BurstThread->RunOnce = true;
  BurstThread->Restart = false;

  BurstCounter = Add<TQVCounter>();
  BurstCounter->Value = 0;
  BurstCounter->Min = 0;
  BurstCounter->Max = 2000000000;
  BurstCounter->Step = 1;
  BurstCounter->Direction = 0;

  BurstHub = Add<TQVHub>();
  BurstHub->SetOutCount(2);

  BlockHub = Add<TQVHub>();
  BlockHub->SetOutCount(2);

  BeatDetector = Add<TQVBeatDetector>();
  BeatDetector->Freq = 44100;

  BeatThread = Add<TQVThread>();
  BeatThread->Delay = 0;
  BeatThread->RunOnce = true;
  BeatThread->Restart = false;

  BurstFrameGate = Add<TQVIndexToChanel>();
  BurstFrameGate->SetCount(2);

  TempoTimer = Add<TQVTimer>();
  TempoTimer->SetIntervalProperty(250);
  TempoTimer->SetAutoStop(0);
  TempoTimer->QueueTicks = false;
  TempoTimer->SetEnable(1);

  // --- Links
  // 1. Start
  Connect<&TQVBASS_RecordStart::Start>(Edge->Inputs[sound_burst_source::kRecordReady],
                                       BurstRecorder);
  // 2. Detection, on the recording thread: bursts first, then beats
  Connect<&TQVHub::Send>(BurstRecorder->OnData, BlockHub);
  Connect<&TQVVolumeDetector::Analyze>(BlockHub->OnOut[0], BurstDetector);
  Connect<&TQVBeatDetector::Analyze>(BlockHub->OnOut[1], BeatDetector);
  Connect<&TQVEditMultiEx::Pin>(BeatDetector->BeatsPin, Edge, sound_burst_source::kBeatsChosen);
  Connect<&TQVEditMultiEx::Pin>(BeatDetector->SecondBeatsPin, Edge,
                                sound_burst_source::kSecondBeatsChosen);
  Connect<&TQVEditMultiEx::Pin>(BeatDetector->HalfBeatsPin, Edge,
                                sound_burst_source::kHalfBeatsChosen);
  Connect<&TQVEditMultiEx::Pin>(BeatDetector->OnsetsPin, Edge, sound_burst_source::kOnsetsChosen);
  Connect<&TQVThread::Start>(BurstDetector->OnBurst, BurstThread);
  // 3. Hand-over to the GUI thread, the worker waiting
  Connect<&TQVHub::Send>(BurstThread->OnSyncExecute, BurstHub);
  // 4. Counting
  Connect<&TQVCounter::Next>(BurstHub->OnOut[0], BurstCounter);
  Connect<&TQVConvertor::Convert>(BurstCounter->OnCount, BurstCountText);
  Connect<&TQVEditMultiEx::Output>(BurstCountText->OnResult, Edge, sound_burst_source::kBurstCount);
  // 5. Trigger: a burst while the bursts make the frames, or a chosen event
  Connect<&TQVIndexToChanel::Route>(BurstHub->OnOut[1], BurstFrameGate);
  Connect<&TQVBeatDetector::BurstsChosen>(BurstFrameGate->IndexPin, BeatDetector);
  Connect<&TQVEditMultiEx::Output>(BurstFrameGate->OnChannel[1], Edge,
                                   sound_burst_source::kSoundFrame);
  Connect<&TQVThread::Start>(BeatDetector->OnEvent, BeatThread);
  Connect<&TQVEditMultiEx::Output>(BeatThread->OnSyncExecute, Edge,
                                   sound_burst_source::kSoundFrame);
  // 6. Tempo
  Connect<&TQVBeatDetector::TellTempo>(TempoTimer->OnTimer, BeatDetector);
  Connect<&TQVEditMultiEx::Output>(BeatDetector->OnTempo, Edge, sound_burst_source::kTempo);
  Connect<&TQVBeatDetector::Tap>(Edge->Inputs[sound_burst_source::kTap], BeatDetector);
  Connect<&TQVBeatDetector::ClearTaps>(Edge->Inputs[sound_burst_source::kClearTaps], BeatDetector);
  AttachEdge(container);
}
