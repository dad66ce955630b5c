// The moving pictures driven through their container, drawing onto a real
// picture box: angles, the motion rules of both pictures against a replay of
// the shared generator, and the cases where nothing moves or nothing is
// drawn.

#include <gtest/gtest.h>

#include <QWidget>

#include <memory>
#include <string>

#include "elements/imaging/image.h"
#include "elements/logic/counter.h"
#include "elements/logic/memory.h"
#include "engine/container.h"
#include "platform/desktop/surface.h"
#include "schemes/moving_pictures_scheme.h"
#include "tests/schemes/random_replay.h"
#include "tests/support/dispatch_scope.h"
#include "tests/support/probes.h"

namespace moving_pictures_test {

// Target fill colour and the value Changed compares against. It is not black, so a picture drawn
// in plain black still counts as a change.
constexpr uint32_t kBackground = 0x345678;

// The outer side: the output window's picture element as the target, its
// size on pins 5 and 6, the control window's settings on the others.
class PicturesHarness : public TSchemeBase {
 public:
  PicturesHarness() : parent_(std::make_unique<QWidget>()) {
    Target = Add<TQVImage>(parent_.get());
    Target->Width = 600;
    Target->Height = 500;
    Target->Color = kBackground;
    Target->Init();
    Box = Add<TQVMultiElementEx>(nullptr);
    Box->ParentScheme = this;
    Box->SetPointCounts(moving_pictures::kPoints);
    for (int i = 0; i < moving_pictures::kPinCount; ++i)
      if (i != moving_pictures::kTargetHandle)
        Connect<&probes::Answer::Give>(Box->Pins[i], &Pins[i]);
    Connect<&TQVWin::Handle>(Box->Pins[moving_pictures::kTargetHandle], Target);
    Connect<&probes::Recorder::Take>(Box->Outputs[moving_pictures::kPicturesDrawn], &Done);
    Box->SetCreateScheme(&CreateSchemeOf<TMovingPicturesScheme>);
    S = static_cast<TMovingPicturesScheme*>(Box->Current->Scheme);
    Set(moving_pictures::kPicturesOn, IntegerValue(1));
    Set(moving_pictures::kWidth, IntegerValue(200));
    Set(moving_pictures::kHeight, IntegerValue(200));
    Set(moving_pictures::kStep, IntegerValue(10));
    Set(moving_pictures::kWindowWidth, IntegerValue(600));
    Set(moving_pictures::kWindowHeight, IntegerValue(500));
    Set(moving_pictures::kRotation, IntegerValue(0));
  }

  void Set(moving_pictures::Pin pin, const TData& v) { Pins[pin].Value = v; }
  void Trigger() {
    TData v = IntegerValue(7);
    Box->Input(v, moving_pictures::kDrawn);
  }
  int At(TQVMemory* position) const { return ToInteger(position->Stored); }
  void Place(TQVMemory* position, int value) { AssignValue(position->Stored, IntegerValue(value)); }
  // Pixels of the target inside the rectangle that are no longer the
  // background.
  int Changed(int x, int y, int w, int h) const {
    int n = 0;
    for (int yy = y; yy < y + h; yy += 4)
      for (int xx = x; xx < x + w; xx += 4)
        n += WindowPixel(Target->WindowHandle(), xx, yy) != kBackground;
    return n;
  }

  probes::Answer Pins[moving_pictures::kPinCount];
  probes::Recorder Done;
  TQVImage* Target;
  TQVMultiElementEx* Box;
  TMovingPicturesScheme* S;

 private:
  std::unique_ptr<QWidget> parent_;
};

class MovingPictures : public testing::Test {
 protected:
  // Declared before the harness, so it is constructed first and destroyed last.
  DispatchScope dispatch;
  PicturesHarness h;
};

TEST_F(MovingPictures, FirstTriggerTurnsAOneWayAndBTheOther) {
  h.Set(moving_pictures::kRotation, IntegerValue(1));
  const int expected[][2] = {{359, 6}, {353, 12}, {347, 18}};
  for (const auto& angles : expected) {
    h.Trigger();
    EXPECT_EQ(h.S->AngleA->Value, angles[0]);
    EXPECT_EQ(h.S->AngleB->Value, angles[1]);
  }
  EXPECT_EQ(h.Done.Calls, 3);
}

TEST_F(MovingPictures, StartAtTheirPlacesAndAreDrawnThere) {
  EXPECT_EQ(h.At(h.S->PosXA), 0);
  EXPECT_EQ(h.At(h.S->PosYA), 200);
  EXPECT_EQ(h.At(h.S->PosXB), 200);
  EXPECT_EQ(h.At(h.S->PosYB), 200);
  h.Set(moving_pictures::kStep, IntegerValue(0));  // drawn in place
  h.Trigger();
  EXPECT_EQ(h.Done.Calls, 1);
  EXPECT_GT(h.Changed(0, 200, 200, 200), 100) << "A at (0, 200)";
  EXPECT_GT(h.Changed(200, 200, 200, 200), 100) << "B at (200, 200)";
  EXPECT_EQ(h.Changed(0, 0, 600, 200), 0) << "nothing above them";
  EXPECT_EQ(h.Changed(400, 200, 200, 300), 0) << "nothing right of them";
}

// The motion rules, trigger by trigger, against a model: a direction and an
// axis per picture; A stays wholly inside the window, B keeps
// 0 <= position and 2 x position <= the window's width on both axes.
TEST_F(MovingPictures, StepRules) {
  struct Case {
    const char* name;
    int windowW, windowH, step;
    int size;            // of both pictures
    int ax, ay, bx, by;  // start positions
    bool rotation;
    bool bNeverMoves;
  };
  const Case cases[] = {
      {"defaults in a 600 x 500 window", 600, 500, 10, 200, 0, 200, 200, 200, false, false},
      {"A against the right edge of a 500 wide window", 500, 450, 10, 200, 300, 200, 200, 200,
       false, false},
      {"small pictures roam a small window", 160, 120, 10, 100, 30, 10, 50, 50, false, false},
      {"B below the lower edge of a wide, low window", 1920, 600, 10, 100, 0, 200, 900, 590, false,
       false},
      {"B never moves in a window narrower than 380", 379, 500, 10, 100, 0, 200, 200, 200, true,
       true},
      {"no step: redrawn in place", 600, 500, 0, 100, 0, 200, 200, 200, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    h.Set(moving_pictures::kWindowWidth, IntegerValue(c.windowW));
    h.Set(moving_pictures::kWindowHeight, IntegerValue(c.windowH));
    h.Set(moving_pictures::kStep, IntegerValue(c.step));
    h.Set(moving_pictures::kRotation, IntegerValue(c.rotation ? 1 : 0));
    h.Set(moving_pictures::kWidth, IntegerValue(c.size));
    h.Set(moving_pictures::kHeight, IntegerValue(c.size));
    h.Place(h.S->PosXA, c.ax);
    h.Place(h.S->PosYA, c.ay);
    h.Place(h.S->PosXB, c.bx);
    h.Place(h.S->PosYB, c.by);
    int ax = c.ax, ay = c.ay, bx = c.bx, by = c.by;
    bool bBelowWindow = false;
    random_replay::Replay replay;
    const int calls = h.Done.Calls;
    for (int i = 0; i < 40; ++i) {
      h.Trigger();
      const int dA = replay.Next(-1, 1), axisA = replay.Next(0, 1);
      const int dB = replay.Next(-1, 1), axisB = replay.Next(0, 1);
      int& a = axisA ? ay : ax;
      const int candA = a + dA * c.step;
      if (candA >= 0 && candA + c.size <= (axisA ? c.windowH : c.windowW)) a = candA;
      int& b = axisB ? by : bx;
      const int candB = b + dB * c.step;
      if (candB >= 0 && 2 * candB <= c.windowW) b = candB;
      ASSERT_EQ(h.At(h.S->PosXA), ax) << "trigger " << i;
      ASSERT_EQ(h.At(h.S->PosYA), ay) << "trigger " << i;
      ASSERT_EQ(h.At(h.S->PosXB), bx) << "trigger " << i;
      ASSERT_EQ(h.At(h.S->PosYB), by) << "trigger " << i;
      bBelowWindow |= by >= c.windowH;
    }
    EXPECT_EQ(h.Done.Calls - calls, 40);
    if (c.bNeverMoves) {
      EXPECT_EQ(bx, c.bx);
      EXPECT_EQ(by, c.by);
    }
    if (c.by >= c.windowH - 10) {
      EXPECT_TRUE(bBelowWindow) << "B's y is bounded by the width only";
    }
    if (c.step == 0) {
      EXPECT_TRUE(ax == c.ax && ay == c.ay && bx == c.bx && by == c.by);
    }
  }
}

// Pictures off: the trigger goes straight out. A size of 0 (or no number):
// nothing is drawn and nothing goes out; with rotation the angles still step.
TEST_F(MovingPictures, NothingMovesWhenOffOrEmpty) {
  struct Case {
    const char* name;
    TData on, width;
    int rotation;
    int outputs;
    int angleA;
  };
  const Case cases[] = {
      {"pictures off", IntegerValue(0), IntegerValue(200), 1, 1, 0},
      {"width 0", IntegerValue(1), IntegerValue(0), 0, 0, 0},
      {"width 0, rotating", IntegerValue(1), IntegerValue(0), 1, 0, 359},
      {"width not a number", IntegerValue(1), TData{}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PicturesHarness fresh;
    fresh.Set(moving_pictures::kPicturesOn, c.on);
    fresh.Set(moving_pictures::kWidth, c.width);
    fresh.Set(moving_pictures::kRotation, IntegerValue(c.rotation));
    const uint32_t before = PeekSharedRandom();
    fresh.Trigger();
    EXPECT_EQ(fresh.Done.Calls, c.outputs);
    if (c.outputs) {
      EXPECT_EQ(ToInteger(fresh.Done.Last), 7) << "the value that came in";
    }
    EXPECT_EQ(PeekSharedRandom(), before) << "no step drawn";
    EXPECT_EQ(fresh.At(fresh.S->PosXA), 0);
    EXPECT_EQ(fresh.At(fresh.S->PosYB), 200);
    EXPECT_EQ(fresh.S->AngleA->Value, c.angleA);
    EXPECT_EQ(fresh.Changed(0, 0, 600, 500), 0);
  }
}

}  // namespace moving_pictures_test
