// One whole frame through the program's real schemes at 1920 x 1080 (and
// 3840 x 2160): the picture box grabbed and scaled to the output window, the
// tile mosaic, the filters chosen by the check boxes, drawing every tile
// with the moving pictures after each, and the window's repaint. The stored
// picture is the source. Runs on the offscreen platform unless
// QT_QPA_PLATFORM says otherwise; the output window is given the size asked
// for whatever the screen.
//
// BM_FrameCopy is the floor the frames are held against: one memcpy of a
// 32-bit frame of each size, measured in the same run, so that a figure over
// it ("copies") can be compared between a quiet and a busy machine.

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QEvent>
#include <QLineEdit>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "bench/bench_support.h"
#include "bench/program_main.h"
#include "elements/controls/check_box.h"
#include "elements/controls/edit.h"
#include "elements/controls/radio_button.h"
#include "elements/imaging/image.h"
#include "elements/imaging/reuse.h"
#include "elements/logic/hub.h"
#include "elements/logic/timer.h"
#include "engine/win/main_form.h"
#include "platform/desktop/dialogs.h"
#include "schemes/control_window_scheme.h"
#include "schemes/frame_timer_scheme.h"
#include "schemes/output_window_scheme.h"
#include "schemes/source_selector_scheme.h"
#include "tests/support/program_controls.h"

namespace {

using namespace program_controls;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kWidth4K = 3840;
constexpr int kHeight4K = 2160;

// The root scheme, started once, with the stored picture chosen, the frame
// timer stopped (the benchmark makes the frames) and the output window at
// the size of the first benchmark run (so that a 4K run alone never had a
// full-HD window, as a program started on a 4K screen has not). Freed by
// main() while the application still exists.
std::unique_ptr<TControlWindowScheme> gProgram;

TControlWindowScheme* Program(int width, int height) {
  if (!gProgram)
    gProgram = [width, height] {
      // Error boxes (no sound device, say) are answered at once.
      SetDialogResponder([](const TDialogRequest&) {
        TDialogAnswer ok;
        ok.Button = 1;
        return ok;
      });
      auto s = std::make_unique<TControlWindowScheme>();
      ChoosePicture(*s);
      s->ControlForm->Start();
      StopFrameTimer(*s);
      ShowOutputWindow(*s, width, height);
      return s;
    }();
  return gProgram.get();
}

// Counts the paints of the output window's picture control: the surface
// is presented once per frame at most, however many tiles went in.
struct PaintCounter : QObject {
  int paints = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// One memcpy of a width x height 32-bit frame between two blocks that were
// written once before, as the frames' own blocks are. With `pairs` 1 the
// same two blocks serve every time, so at 1920 x 1080 they stay in a large
// last-level cache: the best a copy does. With 8 pairs taken in turn (133 MB
// at 1920 x 1080) every copy comes from memory, as a frame's copies do when
// the surfaces, the picture box and the window's own store all take turns
// in the cache; that floor moves far less with the machine's load.
void BM_FrameCopy(benchmark::State& state) {
  const size_t bytes = size_t(state.range(0)) * size_t(state.range(1)) * 4;
  const size_t pairs = size_t(state.range(2));
  std::vector<std::vector<uint8_t>> from(pairs, std::vector<uint8_t>(bytes, 1));
  std::vector<std::vector<uint8_t>> to(pairs, std::vector<uint8_t>(bytes, 2));
  std::vector<double> cpu, wall;
  size_t next = 0;
  for (auto _ : state) {
    uint8_t* target = to[next].data();
    const uint8_t* source = from[next].data();
    next = (next + 1) % pairs;
    const double cpu0 = ThreadCpuMs();
    const auto wall0 = std::chrono::steady_clock::now();
    std::memcpy(target, source, bytes);
    benchmark::DoNotOptimize(target);
    benchmark::ClobberMemory();
    cpu.push_back(ThreadCpuMs() - cpu0);
    wall.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall0)
            .count());
  }
  state.counters["cpu_ms_median"] = Median(cpu);
  state.counters["wall_ms_median"] = Median(wall);
}
BENCHMARK(BM_FrameCopy)
    ->ArgNames({"w", "h", "pairs"})
    ->Args({kWidth, kHeight, 1})
    ->Args({kWidth, kHeight, 8})
    ->Args({kWidth4K, kHeight4K, 1})
    ->Args({320, 180, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(200);

struct FrameSetup {
  bool filters = false;
  int radius = 5;
  bool reuse = true;
  int width = kWidth;
  int height = kHeight;
};

void RunFrames(benchmark::State& state, const FrameSetup& setup) {
  TControlWindowScheme* s = Program(setup.width, setup.height);
  ShowOutputWindow(*s, setup.width, setup.height);
  SetCheck(s->FiltersCheck, setup.filters);
  SetCheck(s->GlowCheck, setup.filters);
  SetCheck(s->NegativeCheck, setup.filters);
  static_cast<QLineEdit*>(s->BlurBox->Control())->setText(QString::number(setup.radius));
  SetReuseEnabled(setup.reuse);
  TData w, h;
  s->OutputWindow->DataOut(w, output_window::kClientWidth);
  s->OutputWindow->DataOut(h, output_window::kClientHeight);
  if (ToInteger(w) != setup.width || ToInteger(h) != setup.height) {
    state.SkipWithError("the output window did not take the size asked for");
    return;
  }
  auto* output = static_cast<TOutputWindowScheme*>(s->OutputWindow->Current->Scheme);
  PaintCounter counter;
  output->ScreenView->Control()->installEventFilter(&counter);
  std::vector<double> cpu, wall;
  for (auto _ : state) {
    const double cpu0 = ThreadCpuMs();
    const auto wall0 = std::chrono::steady_clock::now();
    TData trigger;
    s->FrameHub->Send(trigger);
    QCoreApplication::processEvents();  // the repaint
    cpu.push_back(ThreadCpuMs() - cpu0);
    wall.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall0)
            .count());
  }
  output->ScreenView->Control()->removeEventFilter(&counter);
  SetReuseEnabled(true);
  state.counters["frames/s"] = benchmark::Counter(state.iterations(), benchmark::Counter::kIsRate);
  // Medians per frame: the CPU of this (the only frame-making) thread, and
  // the wall time, which includes the blur's workers on the other core.
  state.counters["cpu_ms_median"] = Median(cpu);
  state.counters["wall_ms_median"] = Median(wall);
  state.counters["paints/frame"] =
      double(counter.paints) / double(std::max<int64_t>(1, state.iterations()));
  const TResidentMb resident = ResidentMb();
  state.counters["rss_mb"] = resident.Now;
  state.counters["rss_mb_peak"] = resident.Peak;
}

// Division 6, intensity 20 (21 tiles), sampling and placement randomised,
// both pictures on and rotating, no filters.
void BM_FrameDefaults(benchmark::State& state) { RunFrames(state, {}); }
BENCHMARK(BM_FrameDefaults)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);

// The same frames with the imaging elements' reuse switched off: what the
// kept rotations and the like save.
void BM_FrameDefaultsNoReuse(benchmark::State& state) {
  RunFrames(state, {.filters = false, .radius = 5, .reuse = false});
}
BENCHMARK(BM_FrameDefaultsNoReuse)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);

// The same with the filters on: every tile blurred (radius 5, the default,
// and 10), glowed and inverted.
void BM_FrameFiltersGlowNegative(benchmark::State& state) {
  RunFrames(state, {.filters = true, .radius = int(state.range(0))});
}
BENCHMARK(BM_FrameFiltersGlowNegative)
    ->ArgName("radius")
    ->Arg(5)
    ->Arg(10)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(200);

// The defaults in an output window of 3840 x 2160: the tiles are 640 x 360,
// the moving pictures keep their size. Run on a virtual display of that size
// (QT_QPA_PLATFORM=xcb), the wall time includes presenting every frame.
void BM_FrameDefaults4K(benchmark::State& state) {
  RunFrames(state, {.width = kWidth4K, .height = kHeight4K});
}
BENCHMARK(BM_FrameDefaults4K)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);

}  // namespace

int main(int argc, char** argv) {
  return RunProgramBenchmarks(argc, argv, [] {
    DisableDispatch();
    gProgram.reset();
  });
}
