// From a burst of sound to the frame it drives, through the whole program:
// the time from the block that holds a burst's last loud sample entering the
// capture callback to the end of that burst's frame, when every tile of it
// (and the moving pictures after each) is in the output window's surface.
// Sound-driven frames on, the frame timer stopped, the output window at
// 1920 x 1080, the stored clip as the background as at every start (the
// bursts begin 3 s in, once it plays).
//
// Runs on SDL's disk driver in a folder of its own: the "microphone" is a
// file read at the real pace of a device (5.8 ms per 256-sample block) with
// 200 bursts of 20 loud samples, one every 151 ms, each inside one block.
// Offscreen Qt unless QT_QPA_PLATFORM says otherwise. FB_BURST_TIMES=FILE
// keeps every burst's times.

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/bench_support.h"
#include "bench/program_main.h"
#include "elements/controls/check_box.h"
#include "elements/logic/timer.h"
#include "elements/media/bass_record_start.h"
#include "engine/win/main_form.h"
#include "platform/process/free_memory.h"
#include "schemes/control_window_scheme.h"
#include "schemes/frame_timer_scheme.h"
#include "schemes/output_window_scheme.h"
#include "schemes/sound_burst_source_scheme.h"
#include "tests/support/program_controls.h"

namespace {

using namespace program_controls;

using Clock = std::chrono::steady_clock;

constexpr int kBursts = 200;
constexpr int kBlock = 256;
constexpr int kSpacing = 26 * kBlock;  // 151 ms at 44.1 kHz

const std::string& BenchDir() { return MadeBenchDir("burst"); }

void WriteMicrophone(const std::string& path) {
  std::vector<uint8_t> mic(size_t(kBursts + 22) * kSpacing * 2, 0);
  for (int k = 0; k < kBursts; ++k)
    for (int i = 0; i < 20; ++i) {
      const size_t at = (size_t(k + 20) * kSpacing + 16 + size_t(i)) * 2;
      const int16_t s = i % 2 ? -20000 : 20000;
      mic[at] = uint8_t(s & 0xFF);
      mic[at + 1] = uint8_t((s >> 8) & 0xFF);
    }
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(mic.data()), std::streamsize(mic.size()));
}

// In the recorder's output: notes when a block with a loud sample arrives
// (the bursts are one block long, so that block also holds the last one).
struct BlockStamp {
  TLink Next;
  std::atomic<int64_t> loudAt{0};
  void Take(TData& v) {
    if (HoldsLoudSample(v)) {
      int64_t none = 0;
      loudAt.compare_exchange_strong(none, Clock::now().time_since_epoch().count());
    }
    FireEvent(Next, v);
  }
};

// Around the sound-burst source's trigger output: the frame chain behind it
// has drawn every tile when the fire returns.
struct FrameStamp {
  BlockStamp* from = nullptr;
  TLink Next;
  // The GUI thread only: burst to frame, and its two parts, burst to the
  // frame's start (detection and hand-over) and the frame's drawing.
  std::vector<double> micros, waitMicros, drawMicros;
  void Take(TData& v) {
    const int64_t begin = Clock::now().time_since_epoch().count();
    FireEvent(Next, v);
    const int64_t start = from->loudAt.exchange(0);
    if (start != 0) {
      const int64_t end = Clock::now().time_since_epoch().count();
      micros.push_back(double(end - start) / 1000.0);
      waitMicros.push_back(double(begin - start) / 1000.0);
      drawMicros.push_back(double(end - begin) / 1000.0);
    }
  }
};

void BM_BurstToFrame(benchmark::State& state) {
  WriteMicrophone(BenchDir() + "/mic.raw");
  setenv("SDL_DISKAUDIOFILEIN", (BenchDir() + "/mic.raw").c_str(), 1);
  unsetenv("SDL_DISKAUDIODELAY");  // the real pace of a device

  for (auto _ : state) {
    auto s = std::make_unique<TControlWindowScheme>();
    auto* burst = static_cast<TSoundBurstSourceScheme*>(s->BurstSource->Current->Scheme);
    BlockStamp blocks;
    FrameStamp frames;
    frames.from = &blocks;
    blocks.Next = burst->BurstRecorder->OnData;
    Connect<&BlockStamp::Take>(burst->BurstRecorder->OnData, &blocks);
    frames.Next = s->BurstSource->Outputs[sound_burst_source::kSoundFrame];
    Connect<&FrameStamp::Take>(s->BurstSource->Outputs[sound_burst_source::kSoundFrame], &frames);

    s->ControlForm->Start();  // the microphone starts here
    StopFrameTimer(*s);
    SetCheck(s->SoundFramesCheck, true);
    ShowOutputWindow(*s, 1920, 1080);

    // The program's own loop, which sleeps between events as the real one
    // does: a loop polling for events would hold a core the clip decoder
    // and the capture thread need.
    const auto until = Clock::now() + std::chrono::seconds(60);
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
      if (frames.micros.size() >= size_t(kBursts) || Clock::now() >= until) loop.quit();
    });
    check.start(50);
    loop.exec();
    s->ControlForm->RequestClose(true);
    s.reset();

    state.counters["bursts"] = double(frames.micros.size());
    state.counters["burst_to_frame_ms_median"] = Percentile(frames.micros, 0.5) / 1000.0;
    state.counters["burst_to_frame_ms_p99"] = Percentile(frames.micros, 0.99) / 1000.0;
    // The program's first frames fill the rotation's kept turns (about
    // 120 of them, new memory), so they take several times longer than the
    // rest: the 99th percentile from the fourth burst on shows the rest.
    if (frames.micros.size() > 3)
      state.counters["burst_to_frame_ms_p99_from_4th"] =
          Percentile({frames.micros.begin() + 3, frames.micros.end()}, 0.99) / 1000.0;
    state.counters["to_start_ms_p99"] = Percentile(frames.waitMicros, 0.99) / 1000.0;
    state.counters["drawing_ms_p99"] = Percentile(frames.drawMicros, 0.99) / 1000.0;
    if (const char* keep = std::getenv("FB_BURST_TIMES")) {
      // One line per burst: burst to frame, to its start, drawing (ms).
      std::ofstream out(keep);
      for (size_t i = 0; i < frames.micros.size(); ++i)
        out << frames.micros[i] / 1000 << ' ' << frames.waitMicros[i] / 1000 << ' '
            << frames.drawMicros[i] / 1000 << '\n';
    }
  }
}
BENCHMARK(BM_BurstToFrame)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return RunMicrophoneBenchmarks(argc, argv, BenchDir()); }
