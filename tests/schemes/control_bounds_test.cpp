// The control window's number boxes that could eat the machine stop at
// their bounds, typed into key by key or set from outside, and the chains
// behind them never see more: one frame at an intensity of 10^8 sends the
// bounded count of tiles, moving pictures asked for 16000 pixels are
// stretched to the bound, and the picture box stays within its own. The
// frame budget then gives heavy tiles (division 1 and a wide blur, large
// turned pictures) fewer of them, and the start settings every one.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include <memory>
#include <string>

#include "elements/controls/edit.h"
#include "elements/imaging/image.h"
#include "elements/imaging/resize.h"
#include "elements/logic/for.h"
#include "elements/logic/hub.h"
#include "engine/container.h"
#include "engine/win/main_form.h"
#include "schemes/control_window_scheme.h"
#include "schemes/frame_budget.h"
#include "schemes/moving_pictures_scheme.h"
#include "schemes/output_window_scheme.h"
#include "schemes/tile_mosaic_scheme.h"
#include "tests/support/program_controls.h"

namespace control_bounds_test {

using namespace program_controls;

// Counts the tiles leaving the mosaic and keeps them from the output window
// (only their number matters here). Past `Enough` it ends the frame's loop,
// so that an unbounded intensity fails the test instead of running it for
// hours.
struct TileCounter {
  int Count = 0;
  int Enough = 0;
  TQVFor* Loop = nullptr;
  void Take(TData&) {
    if (++Count > Enough) {
      TData stop;
      Loop->Stop(stop);
    }
  }
};

class ControlBounds : public testing::Test {
 protected:
  void SetUp() override {
    s_ = std::make_unique<TControlWindowScheme>();
    ChoosePicture(*s_);
    s_->ControlForm->Start();
    StopFrameTimer(*s_);
    ShowOutputWindow(*s_, 480, 270);
  }
  void TearDown() override {
    DisableDispatch();
    s_.reset();
  }

  static std::string Shown(TQVEdit* box) {
    return static_cast<QLineEdit*>(box->Control())->text().toStdString();
  }
  static int32_t ValueOf(TQVEdit* box) {
    TData v;
    box->Value(v);
    return v.Kind == dtInteger ? v.IntValue : -1;
  }
  // Key by key, over the whole text, as a person types.
  static void Type(TQVEdit* box, const char* text) {
    QWidget* line = box->Control();
    QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(line, text);
  }
  static void SetFromOutside(TQVEdit* box, const char* text) {
    TData v = TextValue(text);
    box->SetText(v);
  }
  void Frame() {
    TData tick;
    s_->FrameHub->Send(tick);
  }
  TTileMosaicScheme* Mosaic() {
    return static_cast<TTileMosaicScheme*>(s_->Mosaic->Current->Scheme);
  }
  TMovingPicturesScheme* Pictures() {
    auto* output = static_cast<TOutputWindowScheme*>(s_->OutputWindow->Current->Scheme);
    return static_cast<TMovingPicturesScheme*>(output->MovingPictures->Current->Scheme);
  }

  std::unique_ptr<TControlWindowScheme> s_;
};

// Typed: the keystroke that passes the bound is undone, what was typed
// before it stays. From outside: the bound itself.
TEST_F(ControlBounds, TheBoxesStopAtTheirBounds) {
  struct Case {
    const char* name;
    TQVEdit* box;
    int32_t bound;
    const char* typed;  // what is left of "100000000" typed key by key
  };
  const Case cases[] = {
      {"intensity", s_->IntensityBox, kMaxIntensity, "1000"},
      {"source width", s_->SourceWidthBox, kMaxSourceSide, "1000"},
      {"source height", s_->SourceHeightBox, kMaxSourceSide, "1000"},
      {"picture width", s_->PictureWidthBox, kMaxPictureSide, "1000"},
      {"picture height", s_->PictureHeightBox, kMaxPictureSide, "1000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Type(c.box, "100000000");
    EXPECT_EQ(Shown(c.box), c.typed);
    SetFromOutside(c.box, "16000");
    EXPECT_EQ(Shown(c.box), std::to_string(c.bound));
    EXPECT_EQ(ValueOf(c.box), c.bound);
  }
  // The picture box follows its boxes up to the bound only.
  EXPECT_EQ(s_->SourceView->Control()->width(), kMaxSourceSide);
  EXPECT_EQ(s_->SourceView->Control()->height(), kMaxSourceSide);
  // The boxes whose numbers cost nothing take any number.
  for (TQVEdit* free : {s_->DivisionBox, s_->StepBox, s_->BlurBox, s_->TagDelayBox}) {
    SetFromOutside(free, "100000000");
    EXPECT_EQ(ValueOf(free), 100000000);
  }
}

// No box wraps at 32 bits: typed key by key, the digit that would take the
// number past the box's bound (its own, else the 32-bit end) is undone;
// set from outside, a number of any length becomes that bound. What the
// chains pull is what the box shows.
TEST_F(ControlBounds, NoBoxWrapsPast32Bits) {
  struct Case {
    const char* name;
    TQVEdit* box;
    const char* typed;  // what is left of "4294967396" typed key by key
    int32_t bound;
  };
  const Case cases[] = {
      {"division", s_->DivisionBox, "429496739", INT32_MAX},
      {"source width", s_->SourceWidthBox, "429", kMaxSourceSide},
      {"source height", s_->SourceHeightBox, "429", kMaxSourceSide},
      {"frame period", s_->FramePeriodBox, "429496739", INT32_MAX},
      {"intensity", s_->IntensityBox, "429", kMaxIntensity},
      {"blur", s_->BlurBox, "429496739", INT32_MAX},
      {"tag delay", s_->TagDelayBox, "429496739", INT32_MAX},
      {"picture height", s_->PictureHeightBox, "429", kMaxPictureSide},
      {"picture width", s_->PictureWidthBox, "429", kMaxPictureSide},
      {"step", s_->StepBox, "429496739", INT32_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Type(c.box, "4294967396");
    EXPECT_EQ(Shown(c.box), c.typed);
    EXPECT_EQ(ValueOf(c.box), std::stoi(c.typed));
    for (const char* far : {"2147483648", "3000000000", "99999999999999999999", "0x100000006"}) {
      SetFromOutside(c.box, far);
      EXPECT_EQ(Shown(c.box), std::to_string(c.bound)) << far;
      EXPECT_EQ(ValueOf(c.box), c.bound) << far;
    }
  }
  // The tag delay typed one digit past the 32-bit end keeps the digits
  // before it, not the negative number they would wrap to.
  Type(s_->TagDelayBox, "2147483648");
  EXPECT_EQ(Shown(s_->TagDelayBox), "214748364");
  EXPECT_EQ(ValueOf(s_->TagDelayBox), 214748364);
}

// An intensity of 10^8 (a '1' key held in the box, or a value set from
// outside): one frame sends the bounded count of tiles and ends.
TEST_F(ControlBounds, AnIntensityOfTenToTheEighthMakesABoundedFrame) {
  SetCheck(s_->PicturesCheck, false);  // only the tiles are counted
  TileCounter tiles;
  tiles.Enough = kMaxIntensity + 1;
  tiles.Loop = Mosaic()->TileLoop;
  Connect<&TileCounter::Take>(s_->Mosaic->Outputs[tile_mosaic::kTile], &tiles);
  SetFromOutside(s_->IntensityBox, "100000000");
  Frame();
  EXPECT_EQ(tiles.Count, kMaxIntensity + 1);
  // Values inside the bound are what they always were: intensity n, n + 1
  // tiles.
  for (const char* typed : {"0", "20", "999"}) {
    Type(s_->IntensityBox, typed);
    tiles.Count = 0;
    Frame();
    EXPECT_EQ(tiles.Count, std::stoi(typed) + 1) << typed;
  }
}

// Moving pictures asked for 16000 x 16000 pixels (about 1 GB each) are
// stretched to the bound.
TEST_F(ControlBounds, MovingPicturesAskedFor16000PixelsStopAtTheBound) {
  SetCheck(s_->RotationCheck, false);
  Type(s_->IntensityBox, "0");
  SetFromOutside(s_->PictureWidthBox, "16000");
  SetFromOutside(s_->PictureHeightBox, "16000");
  Frame();
  const TBitmap& a = *Pictures()->ResizeA->ResultBitmap();
  const TBitmap& b = *Pictures()->ResizeB->ResultBitmap();
  EXPECT_EQ(a.Width(), kMaxPictureSide);
  EXPECT_EQ(a.Height(), kMaxPictureSide);
  EXPECT_EQ(b.Width(), kMaxPictureSide);
  EXPECT_EQ(b.Height(), kMaxPictureSide);
}

// The budget's shares: every tile at the start settings (the frame the
// budget is made of), fewer as tiles grow heavy, never none.
TEST(FrameBudget, TheStartSettingsGetEveryTileAndHeavierTilesFewer) {
  EXPECT_EQ(MostTilesPerFrame(TFrameLoad{}), kMaxIntensity + 1);
  struct Case {
    const char* name;
    TFrameLoad load;
    int64_t atLeast;
    int64_t atMost;
  };
  auto with = [](auto change) {
    TFrameLoad load;
    change(load);
    return load;
  };
  const Case cases[] = {
      {"pictures off", with([](TFrameLoad& l) { l.Pictures = false; }), 5000, INT64_MAX},
      {"no tiles (division 0)", with([](TFrameLoad& l) { l.Division = 0; }), 1001, INT64_MAX},
      {"a 300 x 300 window", with([](TFrameLoad& l) { l.Width = l.Height = 300; }), 1001,
       INT64_MAX},
      {"a 4K screen", with([](TFrameLoad& l) { l.Width = 3840, l.Height = 2160; }), 500, 1000},
      {"pictures 1024 turned", with([](TFrameLoad& l) { l.PictureWidth = l.PictureHeight = 1024; }),
       5, 20},
      {"division 1, blur 100, glow, negative", with([](TFrameLoad& l) {
         l.Division = 1;
         l.Filters = l.Glow = l.Negative = true;
         l.BlurRadius = 100;
       }),
       1, 2},
      {"all of it at once", with([](TFrameLoad& l) {
         l.Width = 3840, l.Height = 2160, l.Division = 1;
         l.Filters = l.Glow = l.Negative = true;
         l.BlurRadius = 100;
         l.PictureWidth = l.PictureHeight = 1024;
       }),
       1, 1},
  };
  for (const Case& c : cases) {
    const int64_t most = MostTilesPerFrame(c.load);
    EXPECT_GE(most, c.atLeast) << c.name;
    EXPECT_LE(most, c.atMost) << c.name;
  }
}

// In the program: heavy tiles asked for by an intensity of 10^8 come in
// the budget's number. (The tiles are counted, not drawn: the budget is
// reckoned from the settings, not from the work done.)
TEST_F(ControlBounds, HeavyTilesComeInTheBudgetsNumber) {
  TileCounter tiles;
  tiles.Enough = kMaxIntensity + 1;
  tiles.Loop = Mosaic()->TileLoop;
  Connect<&TileCounter::Take>(s_->Mosaic->Outputs[tile_mosaic::kTile], &tiles);
  SetCheck(s_->FiltersCheck, true);
  SetCheck(s_->GlowCheck, true);
  Type(s_->DivisionBox, "1");
  Type(s_->BlurBox, "100");
  SetFromOutside(s_->IntensityBox, "100000000");
  Frame();
  TFrameLoad load;
  load.Width = 480;
  load.Height = 270;
  load.Division = 1;
  load.Filters = load.Glow = true;
  load.BlurRadius = 100;
  const int64_t most = MostTilesPerFrame(load);
  EXPECT_LT(most, kMaxIntensity + 1);
  EXPECT_EQ(tiles.Count, most);
  // Light again: the intensity's own number.
  SetCheck(s_->FiltersCheck, false);
  SetCheck(s_->PicturesCheck, false);
  Type(s_->IntensityBox, "300");
  tiles.Count = 0;
  Frame();
  EXPECT_EQ(tiles.Count, 301);
}

}  // namespace control_bounds_test
