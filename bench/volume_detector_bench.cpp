// Throughput of the sound-burst detector in samples per second, on the
// blocks the recorder delivers (256 mono samples, the program's settings:
// threshold 5000, start 1, stop 100). One core records 44 100 samples a
// second; the figure says how small a share of it the scan takes.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "elements/media/volume_detector.h"
#include "engine/link.h"
#include "engine/stream.h"

namespace {

constexpr int kBlockSamples = 256;
constexpr int kBlocks = 64;

// Blocks in which the fraction `loudPerMille` of samples is loud, spread so
// that bursts start and end all the time when it is small.
std::vector<TMemoryStream> MakeBlocks(int loudPerMille) {
  std::vector<TMemoryStream> blocks;
  uint32_t state = 0x2468ACE1u;
  for (int b = 0; b < kBlocks; ++b) {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < kBlockSamples; ++i) {
      state = state * 1664525u + 1013904223u;
      const bool loud = static_cast<int>((state >> 8) % 1000) < loudPerMille;
      const auto sample = static_cast<int16_t>(loud ? 20000 - int((state >> 20) & 0x3FF)
                                                    : int((state >> 16) % 9001) - 4500);
      bytes.push_back(static_cast<uint8_t>(sample & 0xFF));
      bytes.push_back(static_cast<uint8_t>((static_cast<uint16_t>(sample) >> 8) & 0xFF));
    }
    blocks.emplace_back(std::move(bytes));
  }
  return blocks;
}

struct BurstSink {
  int64_t bursts = 0;
  void Take(TData&) { ++bursts; }
};

void BM_VolumeDetector(benchmark::State& state) {
  std::vector<TMemoryStream> blocks = MakeBlocks(static_cast<int>(state.range(0)));
  TQVVolumeDetector detector;
  detector.Threshold = 5000;
  detector.StartCount = 1;
  detector.StopCount = 100;
  BurstSink sink;
  Connect<&BurstSink::Take>(detector.OnBurst, &sink);
  TLink analyze;
  Connect<&TQVVolumeDetector::Analyze>(analyze, &detector);
  EnableDispatch();
  int64_t samples = 0;
  for (auto _ : state) {
    for (TMemoryStream& block : blocks) {
      block.Seek(0);
      TData v;
      MakeStream(v, &block);
      FireEvent(analyze, v);
    }
    samples += int64_t(kBlocks) * kBlockSamples;
  }
  DisableDispatch();
  state.counters["samples/s"] = benchmark::Counter(double(samples), benchmark::Counter::kIsRate);
  state.counters["bursts/block"] = double(sink.bursts) / double(state.iterations() * kBlocks);
}
// Loud samples per thousand: silence (every sample scanned, no burst),
// speech-like (bursts start and end within blocks), constant loud sound
// (one endless burst: every block is collected whole and scanned).
BENCHMARK(BM_VolumeDetector)->ArgName("loud_per_mille")->Arg(0)->Arg(5)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
