#include "app/cover_picture.h"

#include <cstdio>
#include <vector>

#include "app/headless_run.h"
#include "app/preset.h"
#include "app/run_inputs.h"
#include "elements/logic/hub.h"
#include "platform/audio/audio_cover.h"
#include "platform/process/resource_store.h"
#include "schemes/audio_player_scheme.h"
#include "schemes/control_window_scheme.h"

std::string TrackCoverJpeg(const std::string& track) {
  TAudioCover cover;
  auto ignored = [&track](const std::string& why) {
    std::fprintf(stderr, "flickerbox: the cover of %s is ignored: %s\n", track.c_str(),
                 why.c_str());
    return std::string();
  };
  switch (ReadAudioCover(track, cover)) {
    case TAudioCoverResult::NotAFile:
    case TAudioCoverResult::NoCover: return "";
    case TAudioCoverResult::TooLarge: return ignored("the picture is too large");
    case TAudioCoverResult::Found: break;
  }
  if (cover.Format != "jpeg")
    return ignored("a " + cover.Format + " picture, and only JPEG pictures can be shown");
  const std::string problem = PictureBytesProblem(cover.Bytes, true);
  if (!problem.empty()) return ignored(problem);
  return cover.Bytes;
}

void FollowTrackCovers(TControlWindowScheme& scheme) {
  if (!scheme.AudioPlayer || !scheme.AudioPlayer->Current) return;
  auto* player = dynamic_cast<TAudioPlayerScheme*>(scheme.AudioPlayer->Current->Scheme);
  if (!player) return;
  ChooseSource(scheme, "picture");
  auto previous = std::move(player->OnTrackStarted);
  player->OnTrackStarted = [&scheme, previous](const std::string& file, bool stored) {
    if (previous) previous(file, stored);
    if (stored) return;
    std::string bytes = TrackCoverJpeg(file);
    if (bytes.empty()) {
      const auto picture = ReadStoredResource("STREAM2");
      if (picture) bytes.assign(picture->begin(), picture->end());
    }
    SetStillPicture(scheme, bytes);
    if (ChosenSource(scheme) == "picture") {
      TData chosen;
      scheme.PictureChosenHub->Send(chosen);
    }
  };
}
