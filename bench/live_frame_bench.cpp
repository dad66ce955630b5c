// Frames as the program makes them with a moving background and on its own
// timer, through the program's real schemes:
//
// BM_FrameChangingBackground: the default frame at 1920 x 1080 with the
//   picture box new before every frame, as a clip or the camera keeps it
//   (nothing of the grab and the stretch to the window can be kept), in
//   blocks that take turns with blocks of frames over the still picture in
//   the same run: the ratio of the two medians holds on a busy machine.
// BM_FramePace: the frame timer at a period of 16 ms (and at the 10 ms
//   floor), the program left to its event loop for some seconds: the output
//   window's paints a second, how far each interval between two paints lies
//   from the period (99th percentile) and the process's CPU over the wall
//   time. Run it on a virtual display of the window's size
//   (QT_QPA_PLATFORM=xcb), one size a run: the output window takes the size
//   of the first benchmark that runs.

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/bench_support.h"
#include "bench/program_main.h"
#include "elements/imaging/image.h"
#include "elements/logic/hub.h"
#include "elements/logic/timer.h"
#include "engine/win/main_form.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/surface.h"
#include "platform/pixels/raster.h"
#include "schemes/control_window_scheme.h"
#include "schemes/frame_timer_scheme.h"
#include "schemes/output_window_scheme.h"
#include "tests/support/program_controls.h"

namespace {

using namespace program_controls;

// The root scheme with the stored picture chosen and the frame timer
// stopped, its output window at the size the first benchmark asks for.
// Freed by main() while the application still exists.
std::unique_ptr<TControlWindowScheme> gProgram;

TControlWindowScheme* Program(int width, int height) {
  if (!gProgram) {
    SetDialogResponder([](const TDialogRequest&) {
      TDialogAnswer ok;
      ok.Button = 1;
      return ok;
    });
    gProgram = std::make_unique<TControlWindowScheme>();
    ChoosePicture(*gProgram);
    gProgram->ControlForm->Start();
    StopFrameTimer(*gProgram);
  }
  ShowOutputWindow(*gProgram, width, height);
  return gProgram.get();
}

// Draws into the picture box what a clip's next frame would: the box's own
// picture with every pixel changed, one frame in two back as it was.
class TMovingBox {
 public:
  explicit TMovingBox(int32_t handle) : handle_(handle) {
    int32_t w = 0, h = 0;
    SurfaceSize(handle, &w, &h);
    CopyFromWindow(handle, 0, 0, w, h, still_);
    turned_ = still_;
    for (int32_t y = 0; y < turned_.Height(); ++y) {
      auto* row = reinterpret_cast<uint32_t*>(turned_.Row(y));
      for (int32_t x = 0; x < turned_.Width(); ++x) row[x] ^= 0x00FFFFFFu;
    }
  }
  void Next() {
    const TBitmap& next = (++count_ & 1) ? turned_ : still_;
    WithSurface(handle_, [&](TBitmap& box) {
      BitBlt(box, 0, 0, next.Width(), next.Height(), next, 0, 0, ropCopy);
    });
  }
  void Restore() {
    WithSurface(handle_, [&](TBitmap& box) {
      BitBlt(box, 0, 0, still_.Width(), still_.Height(), still_, 0, 0, ropCopy);
    });
  }

 private:
  const int32_t handle_;
  TBitmap still_, turned_;
  int64_t count_ = 0;
};

double OneFrame(TControlWindowScheme& s) {
  const double cpu0 = ThreadCpuMs();
  TData trigger;
  s.FrameHub->Send(trigger);
  QCoreApplication::processEvents();  // the repaint
  return ThreadCpuMs() - cpu0;
}

void BM_FrameChangingBackground(benchmark::State& state) {
  constexpr int kBlock = 10;
  TControlWindowScheme* s = Program(1920, 1080);
  TMovingBox box(s->SourceView->WindowHandle());
  std::vector<double> moving, still;
  for (auto _ : state) {
    for (int i = 0; i < kBlock; ++i) {
      box.Next();
      QCoreApplication::processEvents();  // the picture box's own repaint
      moving.push_back(OneFrame(*s));
    }
    box.Restore();
    OneFrame(*s);  // the first frame over the still picture stretches it once
    for (int i = 0; i < kBlock; ++i) still.push_back(OneFrame(*s));
  }
  state.counters["cpu_ms_median"] = Median(moving);
  state.counters["still_cpu_ms_median"] = Median(still);
  state.counters["to_still"] = Median(moving) / std::max(Median(still), 1e-9);
}
BENCHMARK(BM_FrameChangingBackground)->Unit(benchmark::kMillisecond)->Iterations(20);

double ProcessCpuS() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Times of the output window's paints that show a new frame, on the steady
// clock in ms: paints of a surface nothing was drawn into since the last
// one (a tag label sliding over it) are not frames.
struct PaintTimes : QObject {
  int32_t handle = 0;
  uint64_t shown = 0;
  std::vector<double> at;
  std::vector<double> cpu;  // this thread's CPU time at each, in ms
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::Paint) return false;
    const uint64_t version = SurfaceVersion(handle);
    if (version == shown) return false;
    shown = version;
    cpu.push_back(ThreadCpuMs());
    at.push_back(std::chrono::duration<double, std::milli>(
                     std::chrono::steady_clock::now().time_since_epoch())
                     .count());
    return false;
  }
};

void BM_FramePace(benchmark::State& state) {
  const int width = int(state.range(0));
  const int height = int(state.range(1));
  const int period = int(state.range(2));
  const int seconds = 8;
  TControlWindowScheme* s = Program(width, height);
  auto* output = static_cast<TOutputWindowScheme*>(s->OutputWindow->Current->Scheme);
  auto* ticker = static_cast<TFrameTimerScheme*>(s->FrameTimer->Current->Scheme)->FrameTicker;
  PaintTimes paints;
  paints.handle = output->ScreenView->WindowHandle();
  double fps = 0, p99 = 0, cpu = 0, worst = 0, workMedian = 0, workP99 = 0;
  for (auto _ : state) {
    ticker->SetIntervalProperty(period);
    ticker->SetEnable(1);
    // A second to settle (the kept rotations fill), then the measurement.
    QEventLoop settle;
    QTimer::singleShot(1000, &settle, &QEventLoop::quit);
    settle.exec();
    paints.at.clear();
    paints.cpu.clear();
    output->ScreenView->Control()->installEventFilter(&paints);
    const double cpu0 = ProcessCpuS();
    const auto wall0 = std::chrono::steady_clock::now();
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    cpu = 100.0 * (ProcessCpuS() - cpu0) / wall;
    output->ScreenView->Control()->removeEventFilter(&paints);
    ticker->SetEnable(0);
    std::vector<double> off;
    for (size_t i = 1; i < paints.at.size(); ++i)
      off.push_back(std::fabs(paints.at[i] - paints.at[i - 1] - period));
    if (paints.at.size() > 1)
      fps = double(paints.at.size() - 1) * 1000.0 / (paints.at.back() - paints.at.front());
    // The GUI thread's CPU from one frame's paint to the next: the frame,
    // its present and the ticks between. When the intervals stray while
    // this stays put, the time went to waiting (the display server, the
    // processors taken by others), not to the work.
    std::vector<double> work;
    for (size_t i = 1; i < paints.cpu.size(); ++i)
      work.push_back(paints.cpu[i] - paints.cpu[i - 1]);
    std::sort(work.begin(), work.end());
    if (!work.empty()) {
      workMedian = work[work.size() / 2];
      workP99 = work[std::min(work.size() - 1, size_t(std::ceil(0.99 * double(work.size()))) - 1)];
    }
    std::sort(off.begin(), off.end());
    if (!off.empty()) {
      p99 = off[std::min(off.size() - 1, size_t(std::ceil(0.99 * double(off.size()))) - 1)];
      worst = off.back();
    }
  }
  state.counters["fps"] = fps;
  state.counters["interval_off_ms_p99"] = p99;
  state.counters["interval_off_ms_max"] = worst;
  state.counters["cpu_percent"] = cpu;
  state.counters["frame_cpu_ms_median"] = workMedian;
  state.counters["frame_cpu_ms_p99"] = workP99;
}
BENCHMARK(BM_FramePace)
    ->ArgNames({"w", "h", "period"})
    ->Args({1920, 1080, 16})
    ->Args({1920, 1080, 10})
    ->Args({3840, 2160, 16})
    ->Args({3840, 2160, 10})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  return RunProgramBenchmarks(argc, argv, [] {
    DisableDispatch();
    gProgram.reset();
  });
}
