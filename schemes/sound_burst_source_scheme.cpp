#include "schemes/sound_burst_source_scheme.h"

#include "elements/logic/convertor.h"
#include "elements/logic/counter.h"
#include "elements/logic/hub.h"
#include "elements/logic/thread.h"
#include "elements/media/bass_record_start.h"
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

  // --- Links
  // 1. Start
  Connect<&TQVBASS_RecordStart::Start>(Edge->Inputs[sound_burst_source::kRecordReady],
                                       BurstRecorder);
  // 2. Detection, on the recording thread
  Connect<&TQVVolumeDetector::Analyze>(BurstRecorder->OnData, BurstDetector);
  Connect<&TQVThread::Start>(BurstDetector->OnBurst, BurstThread);
  // 3. Hand-over to the GUI thread, the worker waiting
  Connect<&TQVHub::Send>(BurstThread->OnSyncExecute, BurstHub);
  // 4. Counting
  Connect<&TQVCounter::Next>(BurstHub->OnOut[0], BurstCounter);
  Connect<&TQVConvertor::Convert>(BurstCounter->OnCount, BurstCountText);
  Connect<&TQVEditMultiEx::Output>(BurstCountText->OnResult, Edge, sound_burst_source::kBurstCount);
  // 5. Trigger
  Connect<&TQVEditMultiEx::Output>(BurstHub->OnOut[1], Edge, sound_burst_source::kSoundFrame);
  AttachEdge(container);
}
