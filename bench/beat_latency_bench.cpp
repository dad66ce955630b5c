// From a beat (or an onset) of the music at the microphone to the frame it
// drives, through the whole program, as burst_latency_bench measures bursts:
// the error of the end of the frame (every tile in the output window's
// surface) against the moment the beat's sound reached the microphone.
// Once the tracker is locked a beat is predicted, so its frame may even come
// a little early; an onset cannot be predicted and comes after its sound.
//
// The "microphone" is SDL's disk driver reading a file at the real pace of
// a device (5.8 ms per 256-sample block): 45 s of a drum machine at 120 BPM,
// a kick on every beat and hats between. The moment a sample reached the
// microphone is the arrival of its block, less the samples after it in the
// block. Frames from 10 s on (locked) are measured against the nearest true
// beat. Offscreen Qt unless QT_QPA_PLATFORM says otherwise.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/bench_support.h"
#include "bench/program_main.h"
#include "elements/media/bass_record_start.h"
#include "engine/stream.h"
#include "engine/win/main_form.h"
#include "platform/audio/audio_engine.h"
#include "platform/process/free_memory.h"
#include "schemes/control_values.h"
#include "schemes/control_window_scheme.h"
#include "schemes/sound_burst_source_scheme.h"
#include "tests/support/drum_tracks.h"
#include "tests/support/program_controls.h"

namespace {

using namespace program_controls;
using Clock = std::chrono::steady_clock;

constexpr int kRate = 44100;
constexpr double kBpm = 120;
constexpr double kSeconds = 45;
constexpr double kLockedFrom = 10;

const std::string& BenchDir() { return MadeBenchDir("beat"); }

void WriteMicrophone(const std::string& path) {
  drum_tracks::TSong song{"bench", kBpm, drum_tracks::kFourOnTheFloor};
  song.Seconds = kSeconds;
  const drum_tracks::TTrack track = drum_tracks::MakeTrack(song, kRate);
  std::vector<int16_t> pcm(track.Samples.size());
  for (size_t i = 0; i < pcm.size(); ++i)
    pcm[i] = static_cast<int16_t>(std::lrint(track.Samples[i] * 32767));
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(pcm.data()), std::streamsize(pcm.size() * 2));
}

// In the recorder's output: when each block arrived, by the samples it ends
// at. Sized before the recording starts; read once it has stopped.
struct BlockClock {
  TLink Next;
  std::vector<int64_t> endSample, arrival;
  std::atomic<size_t> count{0};
  int64_t samples = 0;
  BlockClock() : endSample(size_t(kSeconds * kRate / 256) + 4096), arrival(endSample.size()) {}
  void Take(TData& v) {
    const auto* block = static_cast<TStream*>(v.Ref);
    samples += block ? block->Size() / 2 : 0;
    const size_t i = count.load(std::memory_order_relaxed);
    if (i < endSample.size()) {
      endSample[i] = samples;
      arrival[i] = Clock::now().time_since_epoch().count();
      count.store(i + 1, std::memory_order_release);
    }
    FireEvent(Next, v);
  }
  // The wall time (steady clock, ns) at which stream sample `s` reached the
  // microphone; 0 when no block held it.
  int64_t WallOf(int64_t s) const {
    const size_t n = count.load(std::memory_order_acquire);
    const auto it = std::lower_bound(endSample.begin(), endSample.begin() + long(n), s + 1);
    if (it == endSample.begin() + long(n)) return 0;
    const size_t i = size_t(it - endSample.begin());
    return arrival[i] - int64_t(double(endSample[i] - s) * 1e9 / kRate);
  }
};

// Around the sound source's trigger output: the frame's tiles are all in the
// surface when the fire returns.
struct FrameClock {
  TLink Next;
  std::vector<int64_t> ends;
  void Take(TData& v) {
    FireEvent(Next, v);
    ends.push_back(Clock::now().time_since_epoch().count());
  }
};

void Measure(benchmark::State& state, const char* events) {
  WriteMicrophone(BenchDir() + "/mic.raw");
  setenv("SDL_DISKAUDIOFILEIN", (BenchDir() + "/mic.raw").c_str(), 1);
  unsetenv("SDL_DISKAUDIODELAY");  // the real pace of a device
  for (auto _ : state) {
    auto s = std::make_unique<TControlWindowScheme>();
    auto* source = static_cast<TSoundBurstSourceScheme*>(s->BurstSource->Current->Scheme);
    BlockClock blocks;
    FrameClock frames;
    blocks.Next = source->BurstRecorder->OnData;
    Connect<&BlockClock::Take>(source->BurstRecorder->OnData, &blocks);
    frames.Next = s->BurstSource->Outputs[sound_burst_source::kSoundFrame];
    Connect<&FrameClock::Take>(s->BurstSource->Outputs[sound_burst_source::kSoundFrame], &frames);
    SetControlValue(*s, *FindControlValue("sound_events"), events);

    s->ControlForm->Start();  // the microphone starts here
    StopFrameTimer(*s);
    SetCheck(s->SoundFramesCheck, true);
    ShowOutputWindow(*s, 1920, 1080);

    const auto until = Clock::now() + std::chrono::seconds(int(kSeconds) + 15);
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
      if (blocks.count.load() * 256 + 512 >= size_t(kSeconds * kRate) || Clock::now() >= until)
        loop.quit();
    });
    check.start(50);
    loop.exec();
    s->ControlForm->RequestClose(true);
    s.reset();           // the recording has stopped: the block clock is still
    Audio().Shutdown();  // the next run opens the "microphone" anew

    // Each frame from the lock on against the nearest true beat's sound.
    const int64_t beatSamples = int64_t(std::llround(60.0 / kBpm * kRate));
    std::vector<double> errors, absolute;
    for (int64_t b = int64_t(kLockedFrom * kRate); b < int64_t(kSeconds * kRate);
         b += beatSamples) {
      const int64_t wall = blocks.WallOf(b);
      if (wall == 0) continue;
      int64_t best = 0;
      for (int64_t end : frames.ends)
        if (best == 0 || std::llabs(end - wall) < std::llabs(best - wall)) best = end;
      if (best == 0 || std::llabs(best - wall) > int64_t(0.25e9 * 60 / kBpm)) continue;
      errors.push_back(double(best - wall) / 1e6);
      absolute.push_back(std::abs(double(best - wall) / 1e6));
    }
    state.counters["frames"] = double(frames.ends.size());
    state.counters["measured"] = double(errors.size());
    state.counters["error_ms_median"] = Percentile(errors, 0.5);
    state.counters["abs_error_ms_p99"] = Percentile(absolute, 0.99);
  }
}

void BM_BeatToFrame(benchmark::State& state) { Measure(state, "beats"); }
void BM_OnsetToFrame(benchmark::State& state) { Measure(state, "onsets"); }
BENCHMARK(BM_BeatToFrame)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_OnsetToFrame)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return RunMicrophoneBenchmarks(argc, argv, BenchDir()); }
