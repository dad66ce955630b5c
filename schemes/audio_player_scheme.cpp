#include "schemes/audio_player_scheme.h"

#include "elements/logic/hub.h"
#include "elements/logic/index_to_chanel.h"
#include "elements/logic/memory.h"
#include "elements/logic/timer.h"
#include "elements/media/bass_channel_play.h"
#include "elements/media/bass_stream_create_file.h"
#include "elements/media/o_dialog.h"
#include "elements/media/temp_file_stream.h"
#include "engine/stream.h"
#include "engine/text_utils.h"
#include "schemes/scheme_parts.h"

TClassMultiElementEx_2068790::TClassMultiElementEx_2068790(TQVMultiElementEx* container, QWidget*,
                                                           TSchemeBase* parentScheme)
    : ParentScheme(parentScheme), trackStream_(LoadResourceStream("STREAM0")) {
  // --- Elements
  AddEdge(audio_player::kPoints);

  StopHub = AddHub(this, 3, 1);
  StoredTrackHub = AddHub(this, 2, 3);

  // Ticks once, about a second after the program has started.
  AutoStartTimer = Add<TQVTimer>();
  AutoStartTimer->SetIntervalProperty(1000);
  AutoStartTimer->SetAutoStop(1);
  AutoStartTimer->QueueTicks = false;
  AutoStartTimer->SetEnable(1);

  TrackTempFile = Add<TQVTempFileStream>();
  TrackTempFile->Stream = trackStream_.get();
  TrackTempFile->Prefix = "tmp";
  TrackTempFile->Ext = "mp3";

  TrackStream = Add<TQVBASS_StreamCreateFile>();
  TrackStream->FileName = "";
  TrackStream->Flags = 0;
  TrackStream->Name = "MainSound";

  TrackPlayer = Add<TQVBASS_ChannelPlay>();
  TrackPlayer->KeepPosition = 1;

  CloseHub = AddHub(this, 1, 2);

  TrackDialog = Add<TQVODialog>();
  TrackDialog->Filter = "*.mp3";
  TrackDialog->Title = "Open Dialog";
  TrackDialog->StartDir = ".";
  TrackDialog->FileName = "";

  TrackFileHub = AddHub(this, 2, 2);

  // A track is announced only once its stream exists: a file that cannot be
  // played must not bring the previous track's title back.
  TrackName = Add<TQVMemory>();
  AnnouncedName = Add<TQVMemory>();
  TrackStartedHub = AddHub(this, 1, 3);

  // Which kind of track is being started: 1 the stored one, 0 a file of
  // the user's; written before its stream is made, read when it starts.
  StoredKind = Add<TQVMemory>();
  StoredKind->SetDefault(IntegerValue(1));
  UserKind = Add<TQVMemory>();
  UserKind->SetDefault(IntegerValue(0));
  TrackKind = Add<TQVMemory>();
  PickedHub = AddHub(this, 1, 2);
  AnnounceGate = AddGate(this);

  // --- Links
  // 1. Stop
  Connect<&TQVHub::Send>(Edge->Inputs[audio_player::kStop], StopHub);
  Connect<&TQVBASS_StreamCreateFile::Free>(StopHub->OnOut[0], TrackStream);
  // 2. Stored track
  Connect<&TQVHub::Send>(Edge->Inputs[audio_player::kRestart], StoredTrackHub);
  Connect<&TQVHub::Send>(AutoStartTimer->OnTimer, StoredTrackHub);
  Connect<&TQVHub::Send>(StoredTrackHub->OnOut[0], StopHub);
  Connect<&TQVMemory::Clear>(StoredTrackHub->OnOut[1], StoredKind);
  Connect<&TQVMemory::Write>(StoredKind->OnData, TrackKind);
  Connect<&TQVTempFileStream::Save>(StoredTrackHub->OnOut[2], TrackTempFile);
  // 3. File chosen by the user
  Connect<&TQVODialog::Execute>(Edge->Inputs[audio_player::kLoadTrack], TrackDialog);
  Connect<&TQVHub::Send>(TrackDialog->OnSelect, PickedHub);
  Connect<&TQVMemory::Clear>(PickedHub->OnOut[0], UserKind);
  Connect<&TQVMemory::Write>(UserKind->OnData, TrackKind);
  Connect<&TQVHub::Send>(PickedHub->OnOut[1], TrackFileHub);
  // 4. Start a track from a file name
  Connect<&TQVHub::Send>(TrackTempFile->OnSaved, TrackFileHub);
  Connect<&TQVMemory::Write>(TrackFileHub->OnOut[0], TrackName);
  Connect<&TQVBASS_StreamCreateFile::Create>(TrackFileHub->OnOut[1], TrackStream);
  Connect<&TQVHub::Send>(TrackStream->OnCreate, TrackStartedHub);
  Connect<&TQVMemory::Write>(TrackStartedHub->OnOut[0], AnnouncedName);
  Connect<&TQVMemory::Value>(AnnouncedName->Data, TrackName);
  Connect<&TQVIndexToChanel::Route>(AnnouncedName->OnData, AnnounceGate);
  Connect<&TQVMemory::Value>(AnnounceGate->IndexPin, TrackKind);
  Connect<&TQVEditMultiEx::Output>(AnnounceGate->OnChannel[0], Edge,
                                   audio_player::kUserTrackStarted);
  Connect<&TQVEditMultiEx::Output>(AnnounceGate->OnChannel[1], Edge,
                                   audio_player::kStoredTrackStarted);
  Connect<&TQVBASS_ChannelPlay::Play>(TrackStartedHub->OnOut[1], TrackPlayer);
  Connect<&TClassMultiElementEx_2068790::TrackStarted>(TrackStartedHub->OnOut[2], this);
  Connect<&TClassMultiElementEx_2068790::TrackEnded>(TrackStream->OnEnd, this);
  // 5. Close
  Connect<&TQVHub::Send>(Edge->Inputs[audio_player::kClose], CloseHub);
  Connect<&TQVHub::Send>(CloseHub->OnOut[0], StopHub);
  Connect<&TQVTempFileStream::Delete>(CloseHub->OnOut[1], TrackTempFile);
  // The player always plays what the stream element holds now.
  TrackPlayer->Channel = TrackStream->StreamHandleField();
  AttachEdge(container);
}

// Defaulted here and not in the header, where TStream is only declared: unique_ptr needs the
// complete type to delete it.
TClassMultiElementEx_2068790::~TClassMultiElementEx_2068790() = default;

void TClassMultiElementEx_2068790::TrackStarted(TData&) {
  if (!OnTrackStarted) return;
  TData name, kind;
  TrackName->Value(name);
  TrackKind->Value(kind);
  OnTrackStarted(ToText(name), ToInteger(kind) == 1);
}

void TClassMultiElementEx_2068790::TrackEnded(TData&) {
  if (OnTrackEnded) OnTrackEnded();
}
