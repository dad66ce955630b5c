// The output window driven through its container under a hidden control
// form: the filter chain per bitmap (told apart by what lands on the
// window), drawing at the mosaic's position with the moving pictures after
// each bitmap, and the double click between maximised and 300 x 300; and
// frames of the stored picture through the tile mosaic into the window. With
// FB_SHOWCASE_SECONDS set (and a real display) the frames run that long,
// every filter on when FB_SHOWCASE_FILTERS is set too:
//   xvfb-run -s '-screen 0 1920x1080x24' env FB_SHOWCASE_SECONDS=8
//     build/<dir>/tests/scheme_tests --gtest_filter='OutputWindow.Mosaic*'

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <array>
#include <cstdlib>
#include <fstream>
#include <string>

#include "elements/imaging/g_label.h"
#include "elements/imaging/image.h"
#include "elements/imaging/resize.h"
#include "elements/logic/counter.h"
#include "elements/logic/get_index_data.h"
#include "elements/logic/timer.h"
#include "engine/container.h"
#include "engine/win/main_form.h"
#include "platform/desktop/surface.h"
#include "platform/pixels/bitmap.h"
#include "platform/pixels/jpeg_decoder.h"
#include "platform/process/resource_store.h"
#include "schemes/moving_pictures_scheme.h"
#include "schemes/output_window_scheme.h"
#include "schemes/tile_mosaic_scheme.h"
#include "tests/schemes/random_replay.h"
#include "tests/support/probes.h"
#include "tests/support/test_support.h"

namespace output_window_test {

// The control window's side: a hidden main form holding the container, and
// the settings on the container's data pins, at the control window's
// initial values (pictures switched off unless a test wants them).
class OutputHarness : public TSchemeBase {
 public:
  OutputHarness() {
    Control = Add<TQVMainForm>(nullptr);
    Control->Width = 200;
    Control->Height = 100;
    Control->Visible = false;
    Control->Init();
    Box = Add<TQVMultiElementEx>(Control->Control());
    Box->ParentScheme = this;
    Box->SetPointCounts(output_window::kPoints);
    for (int i = 0; i < output_window::kPinCount; ++i)
      Connect<&probes::Answer::Give>(Box->Pins[i], &Pins[i]);
    // In pin order, from the position to the rotation.
    const int32_t initial[] = {0, 0, 5, 0, 0, 0, 0, 10000, 0, 200, 200, 10, 1};
    static_assert(std::size(initial) == output_window::kPinCount);
    for (int i = 0; i < output_window::kPinCount; ++i) Pins[i].Value = IntegerValue(initial[i]);
    Box->SetCreateScheme(&CreateSchemeOf<TOutputWindowScheme>);
    S = static_cast<TOutputWindowScheme*>(Box->Current->Scheme);
  }
  ~OutputHarness() override { DisableDispatch(); }

  // The program's start: dispatching on, the output window shown.
  void Start() { Control->Start(); }
  void Set(output_window::Pin pin, const TData& v) { Pins[pin].Value = v; }
  void Send(const TBitmap& picture) {
    TData v;
    MakeBitmap(v, const_cast<TBitmap*>(&picture));
    Box->Input(v, output_window::kTile);
  }
  QSize Size() {
    TData w, h;
    Box->DataOut(w, output_window::kClientWidth);
    Box->DataOut(h, output_window::kClientHeight);
    return {ToInteger(w), ToInteger(h)};
  }
  uint32_t At(int x, int y) const { return WindowPixel(S->ScreenView->WindowHandle(), x, y); }
  bool WaitForSize(QSize size) {
    return QTest::qWaitFor([&] { return Size() == size; }, 30000);
  }

  probes::Answer Pins[output_window::kPinCount];
  TQVMainForm* Control;
  TQVMultiElementEx* Box;
  TOutputWindowScheme* S;
};

TBitmap Solid(int w, int h, uint32_t color) {
  TBitmap b(w, h);
  b.FillRect(b.Bounds(), color);
  return b;
}

// What was done to a bitmap, read back from the window.
enum Treatment { kNone, kBlur, kBlurGlow, kBlurNegative, kBlurGlowNegative, kUnknown, kCount };

// Dark grey with one white pixel in the middle: blurring spreads the white
// pixel, glowing turns the grey white, the negative turns it light grey.
TBitmap ProbePicture() {
  TBitmap b = Solid(16, 16, 0x404040);
  b.SetPixel(8, 8, 0xFFFFFF);
  return b;
}

Treatment Classify(uint32_t centre, uint32_t corner) {
  const int c = int(centre & 0xFF), k = int(corner & 0xFF);
  if (k >= 0x38 && k <= 0x48) return c == 0xFF ? kNone : c < 0x60 ? kBlur : kUnknown;
  if (k == 0xFF) return c == 0xFF ? kBlurGlow : kUnknown;
  if (k >= 0xB7 && k <= 0xC7) return c > 0x9F ? kBlurNegative : kUnknown;
  if (k == 0) return c == 0 ? kBlurGlowNegative : kUnknown;
  return kUnknown;
}

// Each row counts, over many bitmaps, what was done to each of them.
TEST(OutputWindow, FilterTable) {
  struct Case {
    const char* name;
    int filters, random, glow, negative;
    TData radius;
    bool filtered;  // false: the random choice decides
    Treatment treatment;
  };
  const Case cases[] = {
      {"initial values: unfiltered", 0, 0, 0, 0, IntegerValue(5), true, kNone},
      {"filters off wins over every other box", 0, 1, 1, 1, IntegerValue(5), true, kNone},
      {"filters only: blurred", 1, 0, 0, 0, IntegerValue(5), true, kBlur},
      {"blur, glow", 1, 0, 1, 0, IntegerValue(5), true, kBlurGlow},
      {"blur, negative", 1, 0, 0, 1, IntegerValue(5), true, kBlurNegative},
      {"blur, glow, negative", 1, 0, 1, 1, IntegerValue(5), true, kBlurGlowNegative},
      {"emptied blur box: radius 0", 1, 0, 0, 0, TData{}, true, kNone},
      {"random choice: about half", 1, 1, 1, 1, IntegerValue(5), false, kBlurGlowNegative},
  };
  OutputHarness h;
  h.Start();
  const TBitmap picture = ProbePicture();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    h.Set(output_window::kFilters, IntegerValue(c.filters));
    h.Set(output_window::kRandomFilter, IntegerValue(c.random));
    h.Set(output_window::kGlow, IntegerValue(c.glow));
    h.Set(output_window::kNegative, IntegerValue(c.negative));
    h.Set(output_window::kBlurRadius, c.radius);
    const int bitmaps = c.filtered ? 10 : 200;
    std::array<int, kCount> seen{}, expected{};
    random_replay::Replay replay;
    for (int i = 0; i < bitmaps; ++i) {
      h.Send(picture);
      ++seen[Classify(h.At(8, 8), h.At(0, 0))];
      const bool coin = c.filtered || replay.Next(0, 1) == 1;
      ++expected[coin ? c.treatment : kNone];
    }
    EXPECT_EQ(seen, expected);
    if (!c.filtered) {
      EXPECT_GT(seen[kNone], bitmaps * 2 / 5);
      EXPECT_GT(seen[c.treatment], bitmaps * 2 / 5);
    }
  }
}

// Each bitmap lands 1:1 at the mosaic's position, and the moving pictures
// take one step after every bitmap; the tag labels stay hidden.
TEST(OutputWindow, DrawsEachBitmapAtThePositionThenThePictures) {
  OutputHarness h;
  h.Start();
  h.Set(output_window::kX, IntegerValue(30));
  h.Set(output_window::kY, IntegerValue(40));
  h.Send(Solid(10, 10, 0x0000FF));
  EXPECT_EQ(h.At(30, 40), 0x0000FFu);
  EXPECT_EQ(h.At(39, 49), 0x0000FFu);
  EXPECT_EQ(h.At(29, 40), 0u);
  EXPECT_EQ(h.At(40, 50), 0u);

  TMovingPicturesScheme* pictures =
      static_cast<TMovingPicturesScheme*>(h.S->MovingPictures->Current->Scheme);
  h.Set(output_window::kPictures, IntegerValue(1));
  h.Set(output_window::kX, IntegerValue(500));
  for (int i = 0; i < 3; ++i) h.Send(Solid(4, 4, 0x00FF00));
  EXPECT_EQ(pictures->AngleA->Value, 347) << "three bitmaps, three steps";
  EXPECT_EQ(pictures->AngleB->Value, 18);
  EXPECT_NE(h.At(100, 300), 0u) << "picture A drawn at its place";

  EXPECT_FALSE(h.S->TitleLabel->Control()->isVisible());
  EXPECT_FALSE(h.S->ArtistLabel->Control()->isVisible());
}

// A starting track's tags come up on both labels (their texts pulled from
// the tag display) and slide left one step per bitmap drawn.
TEST(OutputWindow, TrackTagsShowOnTheLabelsAndSlideWithEachBitmap) {
  const std::string track = TempDir() + "track.mp3";
  {
    std::string tag(128, '\0');
    tag.replace(0, 3, "TAG");
    tag.replace(3, 11, "Night Drive");
    tag.replace(33, 10, "Flickerbox");
    std::ofstream(track, std::ios::binary) << std::string(300, '\x55') << tag;
  }
  OutputHarness h;
  h.Start();
  TqvGLabel* labels[] = {h.S->TitleLabel, h.S->ArtistLabel};
  for (TqvGLabel* label : labels) EXPECT_FALSE(label->Control()->isVisible());

  TData name = TextValue(track);
  h.Box->Input(name, output_window::kUserTrack);
  EXPECT_EQ(h.S->TitleLabel->Caption, "  Night Drive  ");
  EXPECT_EQ(h.S->ArtistLabel->Caption, "  Flickerbox  ");
  for (TqvGLabel* label : labels) {
    EXPECT_TRUE(label->Control()->isVisible());
    EXPECT_EQ(label->Control()->x(), 400);
  }
  h.Send(Solid(4, 4, 0x00FF00));
  h.Send(Solid(4, 4, 0x00FF00));
  for (TqvGLabel* label : labels) EXPECT_EQ(label->Control()->x(), 396);
}

TEST(OutputWindow, DoubleClickTogglesBetweenMaximisedAnd300x300) {
  OutputHarness h;
  h.Start();
  const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
  QWidget* window = h.S->OutputForm->Control();
  QWidget* view = h.S->ScreenView->Control();
  ASSERT_TRUE(h.WaitForSize(screen)) << "maximised at the first show";
  EXPECT_EQ(view->size(), screen) << "the picture covers the window";

  QTest::mouseDClick(view, Qt::LeftButton);
  ASSERT_TRUE(h.WaitForSize(QSize(300, 300)));
  EXPECT_EQ(window->geometry().topLeft(),
            QPoint((screen.width() - 300) / 2, (screen.height() - 300) / 2))
      << "centred, where it was placed at creation";

  QTest::mouseDClick(view, Qt::LeftButton);
  EXPECT_TRUE(h.WaitForSize(screen)) << "maximised again";
}

// The frame road from the scaled frame on, wired as the control window
// wires it: the stored picture stretched to the output window's size, the
// mosaic cutting it, the output window drawing the tiles where the mosaic
// says.
class FrameRoad : public OutputHarness {
 public:
  FrameRoad() {
    const auto jpeg = ReadStoredResource("STREAM2");
    if (jpeg) DecodeJpeg(jpeg->data(), jpeg->size(), Picture);
    FrameResize = Add<TQVResize>();
    FrameResize->SetSmooth(false);
    Mosaic = Add<TQVMultiElementEx>(nullptr);
    Mosaic->ParentScheme = this;
    Mosaic->SetPointCounts(tile_mosaic::kPoints);
    Connect<&FrameRoad::Source>(FrameResize->SourcePin, this);
    Connect<&TQVMultiElementEx::DataOut>(FrameResize->WidthPin, Box, output_window::kClientWidth);
    Connect<&TQVMultiElementEx::DataOut>(FrameResize->HeightPin, Box, output_window::kClientHeight);
    Connect<&TQVMultiElementEx::Input>(FrameResize->OnResult, Mosaic, tile_mosaic::kFrame);
    Connect<&TQVMultiElementEx::Input>(Mosaic->Outputs[tile_mosaic::kTile], Box,
                                       output_window::kTile);
    Connect<&TQVMultiElementEx::DataOut>(Mosaic->Pins[tile_mosaic::kWindowWidth], Box,
                                         output_window::kClientWidth);
    Connect<&TQVMultiElementEx::DataOut>(Mosaic->Pins[tile_mosaic::kWindowHeight], Box,
                                         output_window::kClientHeight);
    Connect<&probes::Answer::Give>(Mosaic->Pins[tile_mosaic::kDivision], &Division);
    Connect<&TQVResize::Result>(Mosaic->Pins[tile_mosaic::kScaledFrame], FrameResize);
    Connect<&probes::Answer::Give>(Mosaic->Pins[tile_mosaic::kIntensity], &Intensity);
    Connect<&probes::Answer::Give>(Mosaic->Pins[tile_mosaic::kSampleRandom], &On);
    Connect<&probes::Answer::Give>(Mosaic->Pins[tile_mosaic::kPlaceRandom], &On);
    Mosaic->SetCreateScheme(&CreateSchemeOf<TTileMosaicScheme>);
    // The output window's position pins read the mosaic, as in the program.
    Connect<&TQVMultiElementEx::DataOut>(Box->Pins[output_window::kX], Mosaic, tile_mosaic::kTileX);
    Connect<&TQVMultiElementEx::DataOut>(Box->Pins[output_window::kY], Mosaic, tile_mosaic::kTileY);
  }

  void Source(TData& v) { MakeBitmap(v, &Picture); }
  void Frame() {
    TData v;
    FrameResize->Resize(v);
  }

  TBitmap Picture;
  probes::Answer Division{IntegerValue(6)}, Intensity{IntegerValue(20)}, On{IntegerValue(1)};
  TQVResize* FrameResize;
  TQVMultiElementEx* Mosaic;
};

TEST(OutputWindow, MosaicFramesFillTheWindow) {
  FrameRoad road;
  ASSERT_FALSE(road.Picture.Empty()) << "the stored picture";
  const bool showcase = std::getenv("FB_SHOWCASE_SECONDS") != nullptr;
  road.Set(output_window::kPictures, IntegerValue(showcase ? 1 : 0));
  if (std::getenv("FB_SHOWCASE_FILTERS"))
    for (auto pin : {output_window::kFilters, output_window::kGlow, output_window::kNegative})
      road.Set(pin, IntegerValue(1));
  road.Start();
  const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
  ASSERT_TRUE(road.WaitForSize(screen));
  auto* mosaic = static_cast<TTileMosaicScheme*>(road.Mosaic->Current->Scheme);
  mosaic->PlacePoll->SetIntervalProperty(10);  // placement taken at once
  ASSERT_TRUE(QTest::qWaitFor([&] { return mosaic->PositionX->Selection == 1; }, 20000));

  // Share of a coarse grid of the window that is no longer black.
  auto covered = [&] {
    int lit = 0, all = 0;
    for (int y = 0; y < screen.height(); y += 16)
      for (int x = 0; x < screen.width(); x += 16, ++all) lit += road.At(x, y) != 0;
    return double(lit) / all;
  };
  const double before = covered();
  for (int frame = 0; frame < 4; ++frame) road.Frame();
  const double after = covered();
  EXPECT_LT(before, 0.05);
  EXPECT_GT(after, 0.5) << "tiles pile up over the black";

  if (const char* seconds = std::getenv("FB_SHOWCASE_SECONDS")) {
    QTimer frames;
    QObject::connect(&frames, &QTimer::timeout, [&] { road.Frame(); });
    frames.start(100);
    QTest::qWait(std::atoi(seconds) * 1000);
  }
}

}  // namespace output_window_test
