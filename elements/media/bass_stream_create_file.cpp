#include "elements/media/bass_stream_create_file.h"

#include "platform/audio/audio_engine.h"
#include "platform/process/gui_thread.h"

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
    FireInteger(OnError, LastAudioError());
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
