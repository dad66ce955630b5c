/*
 * Passes the handle behind Channel to the audio engine, rewinding only when KeepPosition is 0.
 */
#include "elements/media/bass_channel_play.h"

#include "platform/audio/audio_engine.h"

void TQVBASS_ChannelPlay::Play(TData&) {
  Audio().Play(Channel ? *Channel : 0, KeepPosition == 0);
  FireEmpty(OnPlay);
}
