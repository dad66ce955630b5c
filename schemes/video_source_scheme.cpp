#include "schemes/video_source_scheme.h"

#include "elements/logic/chanel_to_index.h"
#include "elements/logic/get_index_data.h"
#include "elements/logic/hub.h"
#include "elements/logic/index_to_chanel.h"
#include "elements/logic/memory.h"
#include "elements/logic/timer.h"
#include "elements/media/direct_show_player.h"
#include "elements/media/o_dialog.h"
#include "elements/media/temp_file_stream.h"
#include "engine/stream.h"
#include "engine/text_utils.h"
#include "schemes/scheme_parts.h"

namespace {

// A play timer: one tick, a second after each start.
TQVTimer* AddPlayTimer(TSchemeBase* s) {
  TQVTimer* timer = s->Add<TQVTimer>();
  timer->SetIntervalProperty(1000);
  timer->SetEnable(0);
  timer->SetAutoStop(1);
  timer->QueueTicks = false;
  return timer;
}

}  // namespace

TClassMultiElementEx_2068A50::TClassMultiElementEx_2068A50(TQVMultiElementEx* container, QWidget*,
                                                           TSchemeBase* parentScheme)
    : ParentScheme(parentScheme), clipStream_(LoadResourceStream("STREAM1")) {
  // --- Elements
  AddEdge(video_source::kPoints);

  ClipTempFile = Add<TQVTempFileStream>();
  ClipTempFile->Stream = clipStream_.get();
  ClipTempFile->Prefix = "tmp2";
  ClipTempFile->Ext = "avi";

  ClipPlayer = Add<TQVDirectShowPlayer>();
  ClipPlayer->FileName = "";

  ClipDialog = Add<TQVODialog>();
  ClipDialog->Filter = "*.avi";
  ClipDialog->Title = "Open Dialog";
  ClipDialog->StartDir = ".";
  ClipDialog->FileName = "";

  PickHub = AddHub(this, 1, 2);
  FirstPlayTimer = AddPlayTimer(this);
  PlayHub = AddHub(this, 2, 2);
  // Its third input starts a picked clip.
  RestartHub = AddHub(this, 3, 2);

  SavedMark = Add<TQVMemory>();
  SavedMark->SetDefault(IntegerValue(1));

  ClipSaved = Add<TQVMemory>();
  ClipSaved->SetDefault(IntegerValue(0));

  SaveOnceSwitch = Add<TQVIndexToChanel>();
  SaveOnceSwitch->SetCount(2);

  AfterSaveHub = AddHub(this, 1, 2);
  ClipStopHub = AddHub(this, 3, 1);
  SecondPlayTimer = AddPlayTimer(this);

  SourceIndex = Add<TQVChanelToIndex>();
  SourceIndex->Count = 2;

  // Its third output wants the clip's play steps.
  StoredClipHub = AddHub(this, 1, 3);
  PickedClipHub = AddHub(this, 1, 2);

  ClipFileSelect = Add<TQVGetIndexData>();
  ClipFileSelect->SetCount(2);

  PickedClipName = Add<TQVMemory>();
  PickedClipName->SetDefault(IntegerValue(1));

  // Whether the pending play steps may still play: another background
  // chosen meanwhile (input 2) turns them into nothing, so the clip never
  // takes the picture box back from the source the radio buttons show.
  PlayWanted = Add<TQVMemory>();
  PlayWanted->SetDefault(IntegerValue(1));
  PlayOn = Add<TQVMemory>();
  PlayOn->SetDefault(IntegerValue(1));
  PlayOff = Add<TQVMemory>();
  PlayOff->SetDefault(IntegerValue(0));
  PlayGate = AddGate(this);
  RunningGate = AddGate(this);
  VideoOffHub = AddHub(this, 1, 2);
  ClipPickedHub = AddHub(this, 1, 3);

  // --- Links
  // 1. Stored clip requested
  Connect<&TQVHub::Send>(Edge->Inputs[video_source::kStoredClip], StoredClipHub);
  Connect<&TQVChanelToIndex::Signal>(StoredClipHub->OnOut[0], SourceIndex, 0);
  Connect<&TQVIndexToChanel::Route>(StoredClipHub->OnOut[1], SaveOnceSwitch);
  Connect<&TQVMemory::Clear>(StoredClipHub->OnOut[2], PlayOn);
  // 2. Picked clip requested; a chosen file is started like the stored clip
  Connect<&TQVHub::Send>(Edge->Inputs[video_source::kPickClip], PickedClipHub);
  Connect<&TQVChanelToIndex::Signal>(PickedClipHub->OnOut[0], SourceIndex, 1);
  Connect<&TQVHub::Send>(PickedClipHub->OnOut[1], PickHub);
  Connect<&TQVHub::Send>(PickHub->OnOut[0], ClipStopHub);
  Connect<&TQVODialog::Execute>(PickHub->OnOut[1], ClipDialog);
  Connect<&TQVMemory::Write>(ClipDialog->OnSelect, PickedClipName);
  // A picked clip makes the video the background (output 1) and plays.
  Connect<&TQVHub::Send>(PickedClipName->OnData, ClipPickedHub);
  Connect<&TQVMemory::Clear>(ClipPickedHub->OnOut[0], PlayOn);
  Connect<&TQVEditMultiEx::Output>(ClipPickedHub->OnOut[1], Edge, video_source::kClipPicked);
  Connect<&TQVHub::Send>(ClipPickedHub->OnOut[2], RestartHub);
  // 3. File selection
  Connect<&TQVGetIndexData::Select>(SourceIndex->OnIndex, ClipFileSelect);
  Connect<&TQVTempFileStream::FileName>(ClipFileSelect->Data[0], ClipTempFile);
  Connect<&TQVMemory::Value>(ClipFileSelect->Data[1], PickedClipName);
  Connect<&TQVGetIndexData::Value>(ClipPlayer->FileNamePin, ClipFileSelect);
  Connect<&TQVEditMultiEx::Pin>(ClipPlayer->HandlePin, Edge, video_source::kPlayWindow);
  // 4. Save the stored clip once
  Connect<&TQVMemory::Value>(SaveOnceSwitch->IndexPin, ClipSaved);
  Connect<&TQVTempFileStream::Save>(SaveOnceSwitch->OnChannel[0], ClipTempFile);
  Connect<&TQVMemory::Clear>(ClipTempFile->OnSaved, SavedMark);
  Connect<&TQVHub::Send>(SavedMark->OnData, AfterSaveHub);
  Connect<&TQVMemory::Write>(AfterSaveHub->OnOut[0], ClipSaved);
  Connect<&TQVHub::Send>(AfterSaveHub->OnOut[1], RestartHub);
  Connect<&TQVHub::Send>(SaveOnceSwitch->OnChannel[1], RestartHub);
  // 5. Restart
  Connect<&TQVHub::Send>(RestartHub->OnOut[0], ClipStopHub);
  Connect<&TQVDirectShowPlayer::Stop>(ClipStopHub->OnOut[0], ClipPlayer);
  Connect<&TQVTimer::Start>(RestartHub->OnOut[1], FirstPlayTimer);
  // 6. Play twice, unless another background was chosen meanwhile
  Connect<&TQVIndexToChanel::Route>(FirstPlayTimer->OnTimer, PlayGate);
  Connect<&TQVTimer::Start>(FirstPlayTimer->OnStop, SecondPlayTimer);
  Connect<&TQVIndexToChanel::Route>(SecondPlayTimer->OnTimer, PlayGate);
  Connect<&TQVMemory::Value>(PlayGate->IndexPin, PlayWanted);
  Connect<&TQVHub::Send>(PlayGate->OnChannel[1], PlayHub);
  Connect<&TQVDirectShowPlayer::Play>(PlayHub->OnOut[0], ClipPlayer);
  Connect<&TQVDirectShowPlayer::FitWindow>(PlayHub->OnOut[1], ClipPlayer);
  Connect<&TQVIndexToChanel::Route>(SecondPlayTimer->OnStop, RunningGate);
  Connect<&TQVMemory::Value>(RunningGate->IndexPin, PlayWanted);
  Connect<&TQVEditMultiEx::Output>(RunningGate->OnChannel[1], Edge, video_source::kRunning);
  // 7. Another background was chosen: the video stops, pending steps lapse
  Connect<&TQVHub::Send>(Edge->Inputs[video_source::kStop], VideoOffHub);
  Connect<&TQVMemory::Clear>(VideoOffHub->OnOut[0], PlayOff);
  Connect<&TQVHub::Send>(VideoOffHub->OnOut[1], ClipStopHub);
  Connect<&TQVMemory::Write>(PlayOn->OnData, PlayWanted);
  Connect<&TQVMemory::Write>(PlayOff->OnData, PlayWanted);
  // 8. The clip's rectangle in the window, for the video buffer's copy
  Connect<&TQVDirectShowPlayer::VideoLeft>(Edge->DataOutputs[video_source::kVideoLeft], ClipPlayer);
  Connect<&TQVDirectShowPlayer::VideoTop>(Edge->DataOutputs[video_source::kVideoTop], ClipPlayer);
  Connect<&TQVDirectShowPlayer::VideoWidth>(Edge->DataOutputs[video_source::kVideoWidth],
                                            ClipPlayer);
  Connect<&TQVDirectShowPlayer::VideoHeight>(Edge->DataOutputs[video_source::kVideoHeight],
                                             ClipPlayer);
  AttachEdge(container);
}

TClassMultiElementEx_2068A50::~TClassMultiElementEx_2068A50() = default;
