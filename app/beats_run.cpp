#include "app/beats_run.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/run_inputs.h"
#include "platform/audio/audio_decoder.h"
#include "platform/audio/beat_tracker.h"
#include "platform/media_files/media_file.h"

namespace {
constexpr int kRate = 44100;
// The recorder's block, as the microphone delivers it.
constexpr size_t kBlock = 256;

struct TTold {
  std::vector<double> Beats;
  std::vector<double> Tempi;
};

void Told(void* user, const TBeatEvent& event) {
  if (event.Kind != TBeatEvent::TKind::Beat) return;
  auto* told = static_cast<TTold*>(user);
  told->Beats.push_back(double(event.Sample) / kRate);
  if (event.Bpm > 0) told->Tempi.push_back(event.Bpm);
}
}  // namespace

int RunBeats(const std::string& track) {
  // The one line of a refusal is the program's own; FFmpeg says nothing.
  SilenceMediaLog();
  std::unique_ptr<AudioFileDecoder> decoder;
  if (std::string why = OpenTrackOption(track, kRate, decoder); !why.empty()) return Refuse(why);

  TTold told;
  TBeatTracker tracker(kRate, &Told, &told);
  std::vector<float> stereo;
  std::vector<int16_t> mono;
  size_t used = 0;
  bool more = true;
  while (more || used + 2 <= stereo.size()) {
    if (more && stereo.size() - used < 2 * kBlock) {
      stereo.erase(stereo.begin(), stereo.begin() + static_cast<std::ptrdiff_t>(used));
      used = 0;
      more = decoder->DecodeMore(stereo);
      continue;
    }
    const size_t frames = std::min(kBlock, (stereo.size() - used) / 2);
    mono.resize(frames);
    for (size_t i = 0; i < frames; ++i) {
      const float mixed = 0.5f * (stereo[used + 2 * i] + stereo[used + 2 * i + 1]);
      mono[i] = static_cast<int16_t>(std::lrint(std::clamp(mixed, -1.0f, 1.0f) * 32767.0f));
    }
    tracker.Feed(mono.data(), frames);
    used += 2 * frames;
  }

  double bpm = 0;
  if (!told.Tempi.empty()) {
    std::nth_element(told.Tempi.begin(), told.Tempi.begin() + told.Tempi.size() / 2,
                     told.Tempi.end());
    bpm = told.Tempi[told.Tempi.size() / 2];
  }
  std::printf("bpm %.2f\n", bpm);
  for (double t : told.Beats) std::printf("%.3f\n", t);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
