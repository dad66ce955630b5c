// Window surfaces: presenting a full-HD surface, drawing into it by handle
// and copying out of it. Runs on the offscreen platform unless
// QT_QPA_PLATFORM says otherwise (under xvfb-run, set it to xcb).

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>

#include "platform/desktop/surface.h"
#include "platform/desktop/surface_widget.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

TSurfaceWidget* FullHdWindow() {
  static TSurfaceWidget* w = [] {
    auto* widget = new TSurfaceWidget;
    widget->setFixedSize(kWidth, kHeight);
    widget->show();
    QCoreApplication::processEvents();
    WithSurface(widget->Handle(), [](TBitmap& b) { b.FillRect(b.Bounds(), 0x00336699); });
    return widget;
  }();
  return w;
}

// A full repaint: the surface is presented into the window's backing store
// and flushed.
void BM_PresentFullHd(benchmark::State& state) {
  TSurfaceWidget* w = FullHdWindow();
  for (auto _ : state) w->repaint();
}
BENCHMARK(BM_PresentFullHd)->Unit(benchmark::kMicrosecond);

void BM_DrawRowByHandle(benchmark::State& state) {
  const int32_t handle = FullHdWindow()->Handle();
  int y = 0;
  for (auto _ : state) {
    WithSurface(handle, [&](TBitmap& b) { b.FillRect(MakeRect(0, y, kWidth, y + 1), 0x00FFFFFF); });
    y = (y + 1) % kHeight;
  }
}
BENCHMARK(BM_DrawRowByHandle)->Unit(benchmark::kMicrosecond);

void BM_CopyFullHd(benchmark::State& state) {
  const int32_t handle = FullHdWindow()->Handle();
  TBitmap out;
  for (auto _ : state) CopyFromWindow(handle, 0, 0, kWidth, kHeight, out);
}
BENCHMARK(BM_CopyFullHd)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
