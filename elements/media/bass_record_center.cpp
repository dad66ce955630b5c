/*
 * Opens a capture device, asking the pin only when Device is -1; on failure OnError precedes
 * OnDone.
 */
#include "elements/media/bass_record_center.h"

#include "platform/audio/audio_engine.h"

void TQVBASS_RecordCenter::Init(TData& v) {
  const int32_t device = Device == -1 ? ReadInteger(v, DevicePin, 0) : Device;
  if (!Audio().RecordInit(device)) FireInteger(OnError, LastAudioError());
  FireEmpty(OnDone);
}
