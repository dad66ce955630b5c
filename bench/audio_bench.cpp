// The sound path's speed: how long after a loud sample reaches the capture
// callback the burst output fires and the burst worker runs (the wiring of
// the sound-burst source: recorder -> detector -> thread element), and what
// share of one core decoding the stored 32 s track costs.
//
// Runs on SDL's disk driver in a temporary folder of its own, so it never
// touches a sound card: the "microphone" is a file read at the real pace of
// a device (5.8 ms per 256-sample block).
//
// What the burst figures hold: a burst ends only in a block after the one
// that started it (the detector stops scanning a block once a burst has
// started), so "OnBurst after loud" includes the wait for the next block,
// one block period; "OnBurst after its block" is the work from that
// block's arrival to OnBurst; "worker after loud" adds the thread
// element's 5 ms delay of the sound-burst source and the thread start.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "bench/bench_support.h"
#include "elements/logic/thread.h"
#include "elements/media/bass_record_center.h"
#include "elements/media/bass_record_start.h"
#include "elements/media/volume_detector.h"
#include "platform/audio/audio_decoder.h"
#include "platform/audio/audio_engine.h"
#include "platform/process/resource_store.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::string& BenchDir() { return MadeBenchDir("audio"); }

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

int64_t Now() { return Clock::now().time_since_epoch().count(); }

// Notes when each block arrives, and when the first block holding a loud
// sample since the last burst arrived; then hands the block on.
struct BlockStamp {
  TLink Next;
  std::atomic<int64_t> loudAt{0};
  int64_t blockAt = 0;  // the capture thread only
  void Take(TData& v) {
    blockAt = Now();
    if (HoldsLoudSample(v)) {
      int64_t none = 0;
      loudAt.compare_exchange_strong(none, blockAt);
    }
    FireEvent(Next, v);
  }
};

// Behind OnBurst, before the thread element (capture thread).
struct BurstStamp {
  BlockStamp* blocks = nullptr;
  TQVThread* thread = nullptr;
  TLink Next;
  std::vector<double> fromLoud, fromEndingBlock;  // microseconds
  std::atomic<int64_t> workerFrom{0};
  void Take(TData& v) {
    const int64_t now = Now();
    const int64_t loud = blocks->loudAt.exchange(0);
    fromEndingBlock.push_back(double(now - blocks->blockAt) / 1000.0);
    if (loud != 0) {
      fromLoud.push_back(double(now - loud) / 1000.0);
      // Only a burst that finds no worker running starts one.
      if (!thread->IsRunning()) workerFrom.store(loud);
    }
    FireEvent(Next, v);
  }
};

// Behind the thread element's OnExecute (worker thread).
struct WorkerStamp {
  BurstStamp* burst = nullptr;
  std::vector<double> fromLoud;  // one worker at a time
  void Take(TData&) {
    const int64_t loud = burst->workerFrom.exchange(0);
    if (loud != 0) fromLoud.push_back(double(Now() - loud) / 1000.0);
  }
};

void BM_BurstLatency(benchmark::State& state) {
  // 40 bursts of 20 loud samples, one every 46 ms (the worker of one is
  // done before the next), each starting 16 samples into its block, so the
  // 100 quiet samples that end it are all in the next block.
  constexpr int kBursts = 40;
  constexpr int kSpacing = 2205 / 256 * 256;
  std::vector<uint8_t> mic(size_t(kBursts + 4) * kSpacing * 2, 0);
  for (int k = 0; k < kBursts; ++k)
    for (int i = 0; i < 20; ++i) {
      const size_t at = (size_t(k + 2) * kSpacing + 16 + size_t(i)) * 2;
      const int16_t s = i % 2 ? -20000 : 20000;
      mic[at] = uint8_t(s & 0xFF);
      mic[at + 1] = uint8_t((s >> 8) & 0xFF);
    }
  WriteBytes(BenchDir() + "/mic.raw", mic);
  setenv("SDL_DISKAUDIOFILEIN", (BenchDir() + "/mic.raw").c_str(), 1);
  unsetenv("SDL_DISKAUDIODELAY");  // the real pace of a device

  for (auto _ : state) {
    EnableDispatch();
    TQVBASS_RecordCenter center;
    TQVBASS_RecordStart recorder;
    TQVVolumeDetector detector;
    detector.Threshold = 5000;
    detector.StartCount = 1;
    detector.StopCount = 100;
    TQVThread thread;
    thread.Delay = 5;
    thread.RunOnce = true;
    BlockStamp stamp;
    BurstStamp onBurst;
    onBurst.blocks = &stamp;
    onBurst.thread = &thread;
    WorkerStamp onWorker;
    onWorker.burst = &onBurst;
    Connect<&BlockStamp::Take>(recorder.OnData, &stamp);
    Connect<&TQVVolumeDetector::Analyze>(stamp.Next, &detector);
    Connect<&BurstStamp::Take>(detector.OnBurst, &onBurst);
    Connect<&TQVThread::Start>(onBurst.Next, &thread);
    Connect<&WorkerStamp::Take>(thread.OnExecute, &onWorker);
    TData v;
    center.Init(v);
    recorder.Start(v);
    const auto until = Clock::now() + std::chrono::seconds(10);
    while (onBurst.fromLoud.size() < size_t(kBursts) && Clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    recorder.StopThreads();
    // The stamps go before the thread element: its last worker must be done.
    while (thread.IsRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    DisableDispatch();
    Audio().Shutdown();
    state.counters["bursts"] = double(onBurst.fromLoud.size());
    state.counters["workers"] = double(onWorker.fromLoud.size());
    state.counters["OnBurst_after_loud_us_median"] = Percentile(onBurst.fromLoud, 0.5);
    state.counters["OnBurst_after_loud_us_p99"] = Percentile(onBurst.fromLoud, 0.99);
    state.counters["OnBurst_after_its_block_us_median"] = Percentile(onBurst.fromEndingBlock, 0.5);
    state.counters["OnBurst_after_its_block_us_p99"] = Percentile(onBurst.fromEndingBlock, 0.99);
    state.counters["worker_after_loud_us_median"] = Percentile(onWorker.fromLoud, 0.5);
    state.counters["worker_after_loud_us_p99"] = Percentile(onWorker.fromLoud, 0.99);
  }
}
BENCHMARK(BM_BurstLatency)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Decoding (and converting to 44.1 kHz stereo float) the whole stored
// track, as a stream's decoder thread does.
void BM_DecodeStoredTrack(benchmark::State& state) {
  const std::string path = BenchDir() + "/track.mp3";
  WriteBytes(path, ReadStoredResource("STREAM0").value());
  double trackSeconds = 0;
  double cpuSeconds = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    AudioError error = AudioError::Ok;
    auto decoder = AudioFileDecoder::Open(path, 44100, error);
    std::vector<float> frames;
    size_t total = 0;
    while (decoder && decoder->DecodeMore(frames)) {
      total += frames.size() / 2;
      frames.clear();
    }
    benchmark::DoNotOptimize(total);
    cpuSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    trackSeconds += double(total) / 44100.0;
  }
  state.counters["track_s"] = trackSeconds / double(state.iterations());
  state.counters["core_share_pct"] = 100.0 * cpuSeconds / trackSeconds;
}
BENCHMARK(BM_DecodeStoredTrack)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // Never a sound card: SDL's disk driver, files in a folder of our own.
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", (BenchDir() + "/out.raw").c_str(), 1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::remove((BenchDir() + "/out.raw").c_str());
  std::remove((BenchDir() + "/mic.raw").c_str());
  std::remove((BenchDir() + "/track.mp3").c_str());
  rmdir(BenchDir().c_str());
  return 0;
}
