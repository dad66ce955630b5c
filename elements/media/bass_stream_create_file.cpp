#include "elements/media/bass_stream_create_file.h"

#include "platform/audio/audio_engine.h"
#include "platform/desktop/failure_notice.h"
#include "platform/process/gui_thread.h"

namespace {
const char* TrackRefusal(int32_t code) {
  switch (static_cast<AudioError>(code)) {
    case AudioError::FileOpen: return "no such file, or not a regular file that can be read";
    case AudioError::NoAudio: return "the file holds no sound";
    case AudioError::Memory: return "out of memory";
    default: return "not a track that can be played";
  }
}
}  // namespace

TQVBASS_StreamCreateFile::~TQVBASS_StreamCreateFile() { StopThreads(); }

void TQVBASS_StreamCreateFile::Create(TData& v) {
  const std::string name = ReadText(v, FileNamePin, FileName);
  if (stream_ != 0) {
    Audio().RemoveSync(stream_, sync_);
    Audio().FreeStream(stream_);
  }
  sync_ = 0;
  stream_ = Audio().CreateFileStream(name);
  if (stream_ == 0) {
    const int32_t code = LastAudioError();
    // Without a sound output every track fails alike; its start said so.
    if (code != AudioErrorCode(AudioError::NotInitialised)) {
      std::string why = LastAudioErrorReason();
      if (why.empty()) why = TrackRefusal(code);
      TellFailure("загрузка mp3", "Этот трек нельзя проиграть.",
                  "cannot play the track " + name + ": " + why);
    }
    FireInteger(OnError, code);
    return;
  }
  sync_ = Audio().SetEndSync(stream_, &EndReached, this);
  FireEmpty(OnCreate);
}

void TQVBASS_StreamCreateFile::Free(TData&) {
  Audio().FreeStream(stream_);
  stream_ = 0;
  sync_ = 0;
}

void TQVBASS_StreamCreateFile::StopThreads() {
  if (stream_ == 0) return;
  Audio().FreeStream(stream_);
  stream_ = 0;
  sync_ = 0;
}

void TQVBASS_StreamCreateFile::EndReached(uint32_t, uint32_t, void* user) {
  auto* self = static_cast<TQVBASS_StreamCreateFile*>(user);
  // Waits for the GUI thread. The element cannot go meanwhile: freeing its
  // stream waits for this call and serves the GUI thread's queue while it
  // waits (audio_engine.h).
  RunOnGuiThread([self] { FireEmpty(self->OnEnd); });
}
