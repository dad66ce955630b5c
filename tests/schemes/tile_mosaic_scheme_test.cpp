// The tile mosaic driven through its container: a frame whose every pixel
// names its own coordinates goes in, and each tile that comes out is checked
// for its size, the cell it was cut from and the place it is to be drawn at,
// against the draws the shared generator is about to make.

#include <gtest/gtest.h>

#include <QTest>

#include <string>
#include <vector>

#include "elements/logic/get_index_data.h"
#include "elements/logic/timer.h"
#include "engine/container.h"
#include "platform/pixels/bitmap.h"
#include "schemes/tile_mosaic_scheme.h"
#include "tests/schemes/random_replay.h"
#include "tests/support/dispatch_scope.h"
#include "tests/support/probes.h"

namespace tile_mosaic_test {

// Pixel (x, y) of the test frame: a colour no other pixel has, never black.
uint32_t CodeOf(int x, int y) { return 0x800000u | (uint32_t(y) << 10) | uint32_t(x); }

TBitmap CodedFrame(int w, int h) {
  TBitmap frame(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) frame.SetPixel(x, y, CodeOf(x, y));
  return frame;
}

struct Tile {
  TBitmap Picture;
  const TBitmap* Sent = nullptr;
  TData X, Y;  // the data outputs while the tile is being drawn
};

// The outer side of the container: pins answered by fixed values, output 0
// recorded together with the drawing position the output window would read.
class MosaicHarness : public TSchemeBase {
 public:
  MosaicHarness() {
    Box = Add<TQVMultiElementEx>(nullptr);
    Box->ParentScheme = this;
    Box->SetPointCounts(tile_mosaic::kPoints);
    for (int i = 0; i < tile_mosaic::kPinCount; ++i)
      Connect<&probes::Answer::Give>(Box->Pins[i], &Pins[i]);
    Connect<&MosaicHarness::Take>(Box->Outputs[tile_mosaic::kTile], this);
    Box->SetCreateScheme(&CreateSchemeOf<TTileMosaicScheme>);
    Mosaic = static_cast<TTileMosaicScheme*>(Box->Current->Scheme);
  }

  void SetFrame(int w, int h) {
    Frame = CodedFrame(w, h);
    MakeBitmap(Pins[tile_mosaic::kScaledFrame].Value, &Frame);
    Pins[tile_mosaic::kWindowWidth].Value = IntegerValue(w);
    Pins[tile_mosaic::kWindowHeight].Value = IntegerValue(h);
  }
  void Set(tile_mosaic::Pin pin, const TData& v) { Pins[pin].Value = v; }

  // One frame into input 0, as the control window sends it.
  void SendFrame() {
    TData v;
    MakeBitmap(v, &Frame);
    Box->Input(v, tile_mosaic::kFrame);
  }

  // Lets the placement poll (shortened for the test) take the check box.
  void PollPlacement() {
    Mosaic->PlacePoll->SetIntervalProperty(10);
    const int32_t wanted = ToInteger(Pins[tile_mosaic::kPlaceRandom].Value);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Mosaic->PositionX->Selection == wanted; }, 20000));
  }

  void Take(TData& v) {
    Tile tile;
    tile.Sent = BitmapOf(v);
    if (tile.Sent) tile.Picture = *tile.Sent;
    Box->DataOut(tile.X, tile_mosaic::kTileX);
    Box->DataOut(tile.Y, tile_mosaic::kTileY);
    Tiles.push_back(std::move(tile));
  }

  probes::Answer Pins[tile_mosaic::kPinCount];
  TBitmap Frame;
  std::vector<Tile> Tiles;
  TQVMultiElementEx* Box;
  TTileMosaicScheme* Mosaic;
};

class TileMosaic : public testing::Test {
 protected:
  TileMosaic() {
    h.SetFrame(60, 40);
    h.Set(tile_mosaic::kDivision, IntegerValue(6));
    h.Set(tile_mosaic::kIntensity, IntegerValue(20));
    h.Set(tile_mosaic::kSampleRandom, IntegerValue(1));
    h.Set(tile_mosaic::kPlaceRandom, IntegerValue(1));
  }

  DispatchScope dispatch;
  MosaicHarness h;
};

TEST_F(TileMosaic, TilesPerFrame) {
  struct Case {
    const char* name;
    TData division, intensity, sample;
    size_t tiles;
  };
  const Case cases[] = {
      {"defaults: intensity + 1", IntegerValue(6), IntegerValue(20), IntegerValue(1), 21},
      {"intensity 0: one tile", IntegerValue(6), IntegerValue(0), IntegerValue(1), 1},
      {"negative intensity: none", IntegerValue(6), IntegerValue(-1), IntegerValue(1), 0},
      {"division 0: none", IntegerValue(0), IntegerValue(20), IntegerValue(1), 0},
      {"division not a number: none", TData{}, IntegerValue(20), IntegerValue(1), 0},
      {"sampling off: the whole frame", IntegerValue(6), IntegerValue(20), IntegerValue(0), 1},
      {"sampling off, division 0: still the frame", IntegerValue(0), IntegerValue(20),
       IntegerValue(0), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    h.Set(tile_mosaic::kDivision, c.division);
    h.Set(tile_mosaic::kIntensity, c.intensity);
    h.Set(tile_mosaic::kSampleRandom, c.sample);
    for (int frame = 0; frame < 2; ++frame) {
      h.Tiles.clear();
      h.SendFrame();
      EXPECT_EQ(h.Tiles.size(), c.tiles) << "frame " << frame;
    }
  }
}

// Placement on: the frame goes to 0, 0; off: to where the last tile was cut.
TEST_F(TileMosaic, SamplingOffSendsTheFrameItself) {
  for (int place = 1; place >= 0; --place) {
    SCOPED_TRACE(place ? "placement on" : "placement off");
    h.Set(tile_mosaic::kPlaceRandom, IntegerValue(place));
    h.PollPlacement();
    h.Set(tile_mosaic::kSampleRandom, IntegerValue(1));
    h.Tiles.clear();
    h.SendFrame();
    ASSERT_FALSE(h.Tiles.empty());
    const int lastX = ToInteger(h.Tiles.back().X), lastY = ToInteger(h.Tiles.back().Y);
    h.Set(tile_mosaic::kSampleRandom, IntegerValue(0));
    h.Tiles.clear();
    h.SendFrame();
    ASSERT_EQ(h.Tiles.size(), 1u);
    EXPECT_EQ(h.Tiles[0].Sent, &h.Frame) << "sent on unchanged, not copied";
    EXPECT_EQ(ToInteger(h.Tiles[0].X), place ? 0 : lastX);
    EXPECT_EQ(ToInteger(h.Tiles[0].Y), place ? 0 : lastY);
  }
}

// Every tile: its size, the cell it was cut from (its pixels, black past the
// frame's edge) and its drawing position, for placement on and off.
TEST_F(TileMosaic, TileSizesAndPositions) {
  struct Case {
    const char* name;
    int w, h, d;
    int tileW, tileH;
  };
  const Case cases[] = {
      {"d = 1: the whole picture at 0, 0", 60, 40, 1, 60, 40},
      {"d = 6", 60, 42, 6, 10, 7},
      {"width not divisible: tiles reach past the edge", 100, 40, 6, 17, 7},
      {"width not divisible: last columns never sampled", 104, 40, 6, 17, 7},
      {"halves round to even", 15, 21, 6, 2, 4},
  };
  h.Set(tile_mosaic::kIntensity, IntegerValue(40));
  for (int place = 1; place >= 0; --place) {
    h.Set(tile_mosaic::kPlaceRandom, IntegerValue(place));
    h.PollPlacement();
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (place ? ", placement on" : ", placement off"));
      h.SetFrame(c.w, c.h);
      h.Set(tile_mosaic::kDivision, IntegerValue(c.d));
      h.Tiles.clear();
      random_replay::Replay replay;
      h.SendFrame();
      ASSERT_EQ(h.Tiles.size(), 41u);
      for (const Tile& tile : h.Tiles) {
        const int sx = (replay.Next(1, c.d) - 1) * c.tileW;
        const int sy = (replay.Next(1, c.d) - 1) * c.tileH;
        const int tx = (replay.Next(1, c.d) - 1) * c.tileW;
        const int ty = (replay.Next(1, c.d) - 1) * c.tileH;
        ASSERT_EQ(tile.Picture.Width(), c.tileW);
        ASSERT_EQ(tile.Picture.Height(), c.tileH);
        for (int y = 0; y < c.tileH; ++y)
          for (int x = 0; x < c.tileW; ++x) {
            const bool inside = sx + x < c.w && sy + y < c.h;
            ASSERT_EQ(tile.Picture.Pixel(x, y), inside ? CodeOf(sx + x, sy + y) : 0u)
                << "tile pixel " << x << ", " << y << " cut at " << sx << ", " << sy;
          }
        EXPECT_EQ(ToInteger(tile.X), place ? tx : sx);
        EXPECT_EQ(ToInteger(tile.Y), place ? ty : sy);
      }
      if (c.d == 1)
        for (const Tile& tile : h.Tiles) {
          EXPECT_EQ(ToInteger(tile.X), 0);
          EXPECT_EQ(ToInteger(tile.Y), 0);
        }
    }
  }
}

TEST_F(TileMosaic, PositionsAreEmptyUntilTheFirstPoll) {
  h.Mosaic->PlacePoll->SetEnable(0);
  h.SendFrame();
  ASSERT_FALSE(h.Tiles.empty());
  EXPECT_EQ(h.Tiles[0].X.Kind, dtEmpty);
  EXPECT_EQ(h.Tiles[0].Y.Kind, dtEmpty);
}

}  // namespace tile_mosaic_test
