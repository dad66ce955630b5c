#include "elements/media/bass_version.h"

#include "platform/audio/audio_engine.h"

TQVBASS_Version::TVersionSource TQVBASS_Version::VersionSource = nullptr;

void TQVBASS_Version::Check(TData&) {
  const uint32_t version = VersionSource ? VersionSource() : AudioEngine::Version();
  if (Accepts(version)) FireEmpty(OnValid);
  else FireEmpty(OnInvalid);
}
