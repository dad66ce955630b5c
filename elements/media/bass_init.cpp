/*
 * Opens the output device and reports the result; receivers of OnInit or OnError run before output
 * is started.
 */
#include "elements/media/bass_init.h"

#include "platform/audio/audio_engine.h"

void TQVBASS_Init::Init(TData& v) {
  const int32_t freq = ReadInteger(v, FreqPin, Freq);
  ReadInteger(v, HandlePin, 0);
  if (Audio().Init(Device, freq)) {
    FireEmpty(OnInit);
  } else {
    FireInteger(OnError, LastAudioError());
  }
  Audio().Start();
}
