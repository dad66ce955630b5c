// Resident memory of the whole program while it makes frames at 1920 x 1080
// with every feature on: the stored clip playing as the background, every
// tile blurred, glowed and inverted, both moving pictures on and rotating.
// The resident size is read from /proc after a warm-up and every 100 frames
// after it; the figures are the size after the warm-up, the largest seen,
// the size at the end and the growth from the warm-up to the end. The
// warm-up counts from the clip's start: the decoder opens it on its own
// thread and the video buffer window (its surface, its copies) appears a
// second or two after the program's start, which is no growth while the
// program runs (clip_start_frames says when that was).
// Beside it the allocator's own figure: the memory its pool holds from the
// system (in use or free), which tells growth of the heap from the rest
// (stacks, libraries, mappings of their own).
// FB_MEMORY_FRAMES sets the frame count (default 10 000), FB_MEMORY_SIZE
// the output window's size (default 1920x1080; 3840x2160 for the 4K one).
// Offscreen Qt and SDL's dummy audio unless the environment says otherwise.

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <malloc.h>

#include "bench/bench_support.h"
#include "bench/program_main.h"
#include "elements/controls/check_box.h"
#include "elements/logic/hub.h"
#include "elements/logic/timer.h"
#include "engine/win/main_form.h"
#include "schemes/control_window_scheme.h"
#include "schemes/frame_timer_scheme.h"
#include "schemes/output_window_scheme.h"
#include "schemes/video_buffer_window_scheme.h"
#include "tests/support/program_controls.h"

namespace {

using namespace program_controls;

// What the allocator holds from the system, in MB: its pool and the blocks
// it mapped on their own.
double HeapHeldMb() {
  const struct mallinfo2 m = mallinfo2();
  return double(m.arena + m.hblkhd) / (1024.0 * 1024.0);
}

constexpr int kWarmUp = 200;

void BM_ResidentEveryFeature(benchmark::State& state) {
  const char* env = std::getenv("FB_MEMORY_FRAMES");
  const int frames = std::max(kWarmUp + 100, env ? std::atoi(env) : 10000);
  int width = 1920, height = 1080;
  if (const char* size = std::getenv("FB_MEMORY_SIZE")) {
    if (std::sscanf(size, "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0) {
      state.SkipWithError("FB_MEMORY_SIZE is not WIDTHxHEIGHT");
      return;
    }
  }
  for (auto _ : state) {
    auto s = std::make_unique<TControlWindowScheme>();
    s->ControlForm->Start();  // the stored clip, as at every start
    StopFrameTimer(*s);
    ShowOutputWindow(*s, width, height);
    SetCheck(s->FiltersCheck, true);
    SetCheck(s->GlowCheck, true);
    SetCheck(s->NegativeCheck, true);
    SetCheck(s->PicturesCheck, true);
    SetCheck(s->RotationCheck, true);

    auto makeFrame = [&] {
      TData trigger;
      s->FrameHub->Send(trigger);
      QCoreApplication::processEvents();
    };
    const QWidget* buffer = static_cast<TVideoBufferWindowScheme*>(s->VideoBuffer->Current->Scheme)
                                ->BufferForm->Control();
    // Frames until the clip plays; a generous ceiling for a busy machine.
    int started = 0;
    for (; started < 20000 && !buffer->isVisible(); ++started) makeFrame();

    double warm = 0, peak = 0, last = 0, heapWarm = 0;
    for (int frame = 1; frame <= frames; ++frame) {
      makeFrame();
      if (frame == kWarmUp) {
        warm = ResidentMb().Now;
        heapWarm = HeapHeldMb();
      }
      if (frame >= kWarmUp && frame % 100 == 0) {
        last = ResidentMb().Now;
        peak = std::max(peak, last);
      }
    }
    last = ResidentMb().Now;
    peak = std::max(peak, last);
    const double heapEnd = HeapHeldMb();
    s->ControlForm->RequestClose(true);
    s.reset();

    state.counters["frames"] = frames;
    state.counters["width"] = width;
    state.counters["clip_start_frames"] = started;
    state.counters["rss_mb_warm"] = warm;
    state.counters["rss_mb_peak"] = peak;
    state.counters["rss_mb_end"] = last;
    state.counters["rss_growth_mb"] = last - warm;
    state.counters["heap_mb_warm"] = heapWarm;
    state.counters["heap_growth_mb"] = heapEnd - heapWarm;
  }
}
BENCHMARK(BM_ResidentEveryFeature)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return RunProgramBenchmarks(argc, argv, [] { DisableDispatch(); });
}
