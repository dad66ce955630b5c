// Work the imaging elements take over from earlier calls (kept rotations,
// stretches of an unchanged picture, the copy of a picture box nothing was
// drawn into since, 24-bit sources read in place, results of the same size
// written again) must leave every pixel as the plain chain draws it. The
// whole program's scheme makes the same frames twice from the same seed,
// once with the reuse switched off, and the output windows are compared
// pixel for pixel, also at 1920 x 1080 and 3840 x 2160. The lit-pixel count
// makes sure the frames drew tiles, not just black. As the tiles and the
// moving pictures present only the parts they drew, each run also holds
// what the window shows (its backing store) against its surface.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QRegion>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "elements/controls/check_box.h"
#include "elements/controls/radio_button.h"
#include "elements/imaging/image.h"
#include "elements/imaging/reuse.h"
#include "elements/logic/hub.h"
#include "elements/logic/random.h"
#include "elements/logic/timer.h"
#include "engine/win/main_form.h"
#include "platform/desktop/surface.h"
#include "schemes/control_window_scheme.h"
#include "schemes/frame_timer_scheme.h"
#include "schemes/output_window_scheme.h"
#include "schemes/source_selector_scheme.h"
#include "schemes/tile_mosaic_scheme.h"
#include "tests/support/program_controls.h"

namespace {

using namespace program_controls;

struct FrameSettings {
  const char* Name;
  bool Rotation;
  bool Filters;  // filters, glow and negative on every tile
  int Width;
  int Height;
  int Frames;
};

// 480 x 270 is small enough for a debug build, large enough that the tiles
// (1/6 of the window) are bigger than nothing and the pictures wander. 21
// tiles a frame: the rotation angles come round again after 60 tiles, so
// the fourth frame is made from kept rotations. The full-HD and 4K runs
// need two frames for the kept copy and stretch of the picture box.
const FrameSettings kCases[] = {
    {"defaults: pictures rotating, no filters", true, false, 480, 270, 4},
    {"pictures upright, every tile filtered", false, true, 480, 270, 4},
    {"defaults at 1920 x 1080", true, false, 1920, 1080, 2},
    {"defaults at 3840 x 2160", true, false, 3840, 2160, 2},
};
constexpr int kCaseCount = int(sizeof kCases / sizeof kCases[0]);

// What the output window shows (its backing store, which the offscreen
// platform grabs) must be its surface: a part drawn but not presented
// would differ. Counts the pixels whose colour differs, leaving out those
// under another widget shown above the picture (a track's tag label).
int PixelsNotShown(QWidget* view, const TBitmap& surface) {
  QWidget* top = view->window();
  const QPoint at = view->mapTo(top, QPoint(0, 0));
  QRegion covered;
  for (QWidget* w : top->findChildren<QWidget*>())
    if (w != view && w->isVisible() && !w->isAncestorOf(view) && !view->isAncestorOf(w))
      covered += QRect(w->mapTo(top, QPoint(0, 0)), w->size());
  const QImage shown = QGuiApplication::primaryScreen()
                           ->grabWindow(top->winId())
                           .toImage()
                           .convertToFormat(QImage::Format_RGB32);
  if (shown.width() < at.x() + surface.Width() || shown.height() < at.y() + surface.Height())
    return surface.Width() * surface.Height();
  int differing = 0;
  for (int y = 0; y < surface.Height(); ++y) {
    const auto* s = reinterpret_cast<const uint32_t*>(surface.Row(y));
    const auto* q = reinterpret_cast<const uint32_t*>(shown.constScanLine(at.y() + y)) + at.x();
    for (int x = 0; x < surface.Width(); ++x)
      differing += (s[x] & 0xFFFFFF) != (q[x] & 0xFFFFFF) &&
                   !covered.contains(QPoint(at.x() + x, at.y() + y));
  }
  return differing;
}

// The output window after the settings' frames of a fresh program, started on the
// stored picture with the frame timer stopped. A program scheme is made
// once per process (the picture box of a second one stays unpainted here),
// so each run is a child process: the helper test below, told what to draw
// through the environment, writes the window's pixels to a file.
TBitmap DrawFrames(const FrameSettings& settings, bool reuse) {
  SetReuseEnabled(reuse);
  auto s = std::make_unique<TControlWindowScheme>();
  ChoosePicture(*s);
  s->ControlForm->Start();
  StopFrameTimer(*s);
  auto* output = ShowOutputWindow(*s, settings.Width, settings.Height);
  // The picture box shows the decoded picture once it has been painted.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return WindowPixel(s->SourceView->WindowHandle(), 100, 100) != 0; }, 10000));
  // The placement switch is polled every half second; polled now, so that
  // the first frame does not depend on whether the poll came yet.
  TData poll;
  FireEvent(static_cast<TTileMosaicScheme*>(s->Mosaic->Current->Scheme)->PlacePoll->OnTimer, poll);
  SetCheck(s->RotationCheck, settings.Rotation);
  SetCheck(s->FiltersCheck, settings.Filters);
  SetCheck(s->GlowCheck, settings.Filters);
  SetCheck(s->NegativeCheck, settings.Filters);

  TBitmap shown;
  const int32_t handle = output->ScreenView->WindowHandle();
  int32_t w = 0, h = 0;
  EXPECT_TRUE(SurfaceSize(handle, &w, &h));
  EXPECT_EQ(w, settings.Width);
  EXPECT_EQ(h, settings.Height);
  SeedSharedRandom(0x5EED);
  for (int frame = 0; frame < settings.Frames; ++frame) {
    TData trigger;
    s->FrameHub->Send(trigger);
    QCoreApplication::processEvents();
  }
  EXPECT_TRUE(CopyFromWindow(handle, 0, 0, w, h, shown));
  // The last frame's paint comes when Qt's update timer fires.
  int notShown = -1;
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return (notShown = PixelsNotShown(output->ScreenView->Control(), shown)) == 0; },
      10000))
      << notShown << " pixels of the surface are not what the window shows";
  DisableDispatch();
  s.reset();
  return shown;
}

// Runs the helper test in a child process and reads back what it drew.
TBitmap DrawFramesApart(int settings, bool reuse) {
  const FrameSettings& c = kCases[settings];
  const QString file =
      QDir(QDir::tempPath()).filePath(QString("frames-%1-%2.raw").arg(settings).arg(int(reuse)));
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("FB_FRAME_REUSE_SETTINGS", QString::number(settings));
  env.insert("FB_FRAME_REUSE", QString::number(int(reuse)));
  env.insert("FB_FRAME_REUSE_OUT", file);
  // No sound: with the disk driver the track and the microphone run faster
  // than real time, and what they start between frames differs from run
  // to run; the frames themselves need no sound.
  env.insert("SDL_AUDIODRIVER", "dummy");
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(QCoreApplication::applicationFilePath(),
              {"--gtest_filter=FrameReuse.DISABLED_DrawOneRun", "--gtest_also_run_disabled_tests"});
  TBitmap shown;
  if (!child.waitForFinished(60000) || child.exitCode() != 0) {
    ADD_FAILURE() << "the drawing child failed: " << child.readAllStandardOutput().toStdString();
    return shown;
  }
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly)) return shown;
  const QByteArray bytes = in.readAll();
  in.close();
  in.remove();
  if (shown.SetSize(c.Width, c.Height, pfScreen) &&
      bytes.size() == qsizetype(shown.Stride()) * c.Height)
    std::memcpy(shown.Bits(), bytes.constData(), size_t(bytes.size()));
  else shown.Clear();
  return shown;
}

// Not run on its own: DrawFramesApart starts it with its orders.
TEST(FrameReuse, DISABLED_DrawOneRun) {
  const char* settings = std::getenv("FB_FRAME_REUSE_SETTINGS");
  const char* reuse = std::getenv("FB_FRAME_REUSE");
  const char* out = std::getenv("FB_FRAME_REUSE_OUT");
  ASSERT_TRUE(settings && reuse && out);
  const TBitmap shown = DrawFrames(kCases[std::atoi(settings) % kCaseCount], std::atoi(reuse) != 0);
  ASSERT_FALSE(shown.Empty());
  QFile file(out);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  const qint64 size = qint64(shown.Stride()) * shown.Height();
  ASSERT_EQ(file.write(reinterpret_cast<const char*>(shown.Bits()), size), size);
}

TEST(FrameReuse, FramesAreBitForBitThoseOfThePlainChain) {
  for (int i = 0; i < kCaseCount; ++i) {
    const FrameSettings& c = kCases[i];
    SCOPED_TRACE(c.Name);
    const TBitmap plain = DrawFramesApart(i, false);
    const TBitmap reused = DrawFramesApart(i, true);
    ASSERT_FALSE(plain.Empty());
    ASSERT_FALSE(reused.Empty());
    int differing = 0, firstX = -1, firstY = -1, lit = 0;
    for (int y = 0; y < plain.Height(); ++y)
      for (int x = 0; x < plain.Width(); ++x) {
        const uint32_t a = plain.Pixel(x, y);
        lit += a != 0;
        if (a != reused.Pixel(x, y) && differing++ == 0) {
          firstX = x;
          firstY = y;
        }
      }
    EXPECT_EQ(differing, 0) << "first at " << firstX << "," << firstY;
    EXPECT_GT(lit, plain.Width() * plain.Height() / 4) << "the frames drew tiles";
  }
}

}  // namespace
