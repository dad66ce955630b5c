// Video sources, per frame: decoding the stored clip and drawing it into a
// window surface at its own size and letterboxed into a full-HD surface,
// and one camera frame (a generated 640 x 480 picture read through
// libavdevice, as the tests' camera) drawn scaled to 200 x 200. No pacing:
// frames are taken as fast as they come. Runs on the offscreen platform
// unless QT_QPA_PLATFORM says otherwise.

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <unistd.h>

#include "platform/desktop/surface_widget.h"
#include "platform/process/resource_store.h"
#include "platform/video/capture_reader.h"
#include "platform/video/clip_reader.h"
#include "platform/video/video_frames.h"

namespace {

// The stored clip written to a temporary file, removed at exit.
const std::string& StoredClipFile() {
  static const std::string path = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string name = std::string(tmp && *tmp ? tmp : "/tmp") + "/fbbenchXXXXXX";
    const int fd = mkstemp(name.data());
    const auto bytes = ReadStoredResource("STREAM1");
    if (fd >= 0 && bytes) {
      if (write(fd, bytes->data(), bytes->size()) != ssize_t(bytes->size())) name.clear();
    }
    if (fd >= 0) close(fd);
    return name;
  }();
  return path;
}

struct RemoveClipAtExit {
  ~RemoveClipAtExit() {
    if (!StoredClipFile().empty()) std::remove(StoredClipFile().c_str());
  }
};

std::unique_ptr<TSurfaceWidget> Window(int width, int height) {
  auto w = std::make_unique<TSurfaceWidget>();
  w->setFixedSize(width, height);
  w->show();
  QCoreApplication::processEvents();
  return w;
}

// Decodes the next frame of the clip, starting it again at its end.
AVFrame* NextClipFrame(std::unique_ptr<TClipReader>& reader, benchmark::State& state) {
  for (;;) {
    if (!reader) {
      state.PauseTiming();
      reader = TClipReader::Open(StoredClipFile());
      state.ResumeTiming();
      if (!reader) return nullptr;
    }
    AVFrame* frame = nullptr;
    double t = 0.0;
    if (reader->Next(frame, t) == TClipReader::TRead::Frame) return frame;
    reader.reset();
  }
}

void ClipFrames(benchmark::State& state, int windowWidth, int windowHeight, TVideoRect rect) {
  auto window = Window(windowWidth, windowHeight);
  TFramePainter painter(window->Handle(), 0x00FFFFFF);
  std::unique_ptr<TClipReader> reader;
  for (auto _ : state) {
    AVFrame* frame = NextClipFrame(reader, state);
    if (!frame) {
      state.SkipWithError("the stored clip could not be read");
      return;
    }
    painter.Draw(*frame, rect, true);
  }
}

// 320 x 192 at its own place.
void BM_StoredClipFrameOwnSize(benchmark::State& state) {
  ClipFrames(state, 320, 192, TVideoRect{0, 0, 320, 192});
}
BENCHMARK(BM_StoredClipFrameOwnSize)->Unit(benchmark::kMicrosecond);

// Letterboxed into 1920 x 1080: the whole height, 1800 wide from x 60.
void BM_StoredClipFrameLetterboxedFullHd(benchmark::State& state) {
  ClipFrames(state, 1920, 1080, TVideoRect{60, 0, 1800, 1080});
}
BENCHMARK(BM_StoredClipFrameLetterboxedFullHd)->Unit(benchmark::kMicrosecond);

void BM_CameraFrame640x480To200x200(benchmark::State& state) {
  auto window = Window(200, 200);
  TFramePainter painter(window->Handle(), 0);
  auto reader = TCaptureReader::Open("lavfi", "testsrc=size=640x480:rate=30");
  if (!reader) {
    state.SkipWithError("no generated camera picture");
    return;
  }
  for (auto _ : state) {
    AVFrame* frame = nullptr;
    double t = 0.0;
    TCaptureReader::TRead read;
    while ((read = reader->Next(frame, t)) == TCaptureReader::TRead::Again) {
    }
    if (read != TCaptureReader::TRead::Frame) {
      state.SkipWithError("the generated camera picture ended");
      return;
    }
    painter.Draw(*frame, TVideoRect{0, 0, 200, 200}, true);
  }
}
BENCHMARK(BM_CameraFrame640x480To200x200)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  RemoveClipAtExit remove;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
