#include <QCoreApplication>
#include <QEnterEvent>
#include <QImage>
#include <QPointer>
#include <QPushButton>

#include "elements/controls/button.h"
#include "elements/controls/hint_manager.h"
#include "engine/text_utils.h"
#include "engine/win/qt_convert.h"
#include "tests/elements/controls/control_fixture.h"

namespace {

class HintTest : public ControlTest {
 protected:
  // The elements unregister from `manager` as they go, so they go first.
  void TearDown() override {
    // Members of a derived class are destroyed before those of its base, so left to the
    // destructors `manager` would go before the inherited scheme.
    scheme.reset();
    ControlTest::TearDown();
  }
  // The hint is stored but not registered: the test still has to call SetUpHint. At 60 by 25 the
  // button contains the points used later, up to (30, 10).
  TQVButton* MakeButton(const std::string& hint) {
    TQVButton* button = Add<TQVButton>();
    button->Caption = "I>";
    button->Hint = hint;
    button->Left = 40;
    button->Top = 40;
    button->Width = 60;
    button->Height = 25;
    button->Init();
    return button;
  }
  static void Enter(QWidget* w) {
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)));
    QCoreApplication::sendEvent(w, &enter);
  }
  static void Leave(QWidget* w) {
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(w, &leave);
  }
  // A QPointer turns null once its widget is destroyed, and null counts as not showing.
  static bool Shows(QWidget* tip) { return tip && tip->isVisible(); }

  TQVHintManager manager;
};

TEST_F(HintTest, ProcessWideManagerHasTheSystemLookAndTakesNonEmptyHints) {
  TQVButton* withHint = MakeButton("рестарт проигрывания внутреннего аудио");
  TQVButton* without = MakeButton("");
  withHint->SetUpHint(nullptr);
  without->SetUpHint(nullptr);

  TQVHintManager& process = TQVHintManager::Instance();
  EXPECT_EQ(ProcessHintManager(), &process);
  EXPECT_EQ(process.Shape, 1);
  EXPECT_EQ(process.InitialDelay, 500);
  EXPECT_EQ(process.AutoPopDelay, 5000);
  EXPECT_EQ(process.Margin, 0);
  EXPECT_EQ(process.Tracking, 0);
  EXPECT_EQ(process.BackColor, 0xFF000018u);
  EXPECT_EQ(process.Font.Name, "Tahoma");
  EXPECT_EQ(process.Font.Size, 8);
  EXPECT_EQ(process.Font.Color, 0xFF000017u);

  QWidget* tip = process.TipWindow(withHint);
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(process.TipText(withHint), "рестарт проигрывания внутреннего аудио");
  EXPECT_EQ(tip->font().family(), FamilyFor("Tahoma"));
  // FontSizeToHeight yields a negative height for a size, while pixelSize is positive.
  EXPECT_EQ(tip->font().pixelSize(), -FontSizeToHeight(8));
  EXPECT_FALSE(tip->isVisible());
  EXPECT_EQ(process.TipWindow(without), nullptr);

  // The tip is rectangular, framed in the text colour over the background.
  tip->ensurePolished();
  // grab() paints the tip while it is still hidden. Pixel (0, 0) is frame and (1, 1) already
  // background, so the frame is one pixel wide.
  const QImage image = tip->grab().toImage();
  EXPECT_EQ(image.pixelColor(0, 0), ToQColor(0xFF000017));
  EXPECT_EQ(image.pixelColor(1, 1), ToQColor(0xFF000018));
  EXPECT_TRUE(tip->mask().isEmpty());
}

// A long hint is wrapped into lines of a readable width instead of running
// off the screen; a short one stays one line.
TEST_F(HintTest, LongHintsAreWrappedIntoLines) {
  TQVButton* shortOne = MakeButton("останов проигрывания аудио");
  std::string sentence;
  for (int i = 0; i < 12; ++i) sentence += "сколько раз картинка меньше окна ";
  TQVButton* longOne = MakeButton(sentence);
  shortOne->SetUpHint(&manager);
  longOne->SetUpHint(&manager);
  QWidget* one = manager.TipWindow(shortOne);
  QWidget* many = manager.TipWindow(longOne);
  ASSERT_TRUE(one && many);
  EXPECT_LE(many->width(), 520);
  EXPECT_GE(many->height(), 3 * one->height() - 10);
  EXPECT_LT(one->width(), 400);
}

TEST_F(HintTest, ShowsAfterTheMouseRestsAndPopsAfterTheDelay) {
  manager.InitialDelay = 20;
  manager.AutoPopDelay = 250;
  TQVButton* button = MakeButton("останов проигрывания аудио");
  button->SetUpHint(&manager);
  QWidget* control = button->Control();
  QPointer<QWidget> tip = manager.TipWindow(button);
  ASSERT_TRUE(tip);

  Enter(control);
  QTest::mouseMove(control, QPoint(6, 6));
  // 20000 ms is only a ceiling for slow machines; qWaitFor returns as soon as the condition holds.
  EXPECT_TRUE(QTest::qWaitFor([&] { return Shows(tip); }, 20000));
  EXPECT_TRUE(tip->geometry().top() > control->mapToGlobal(QPoint(0, 0)).y());
  EXPECT_TRUE(QTest::qWaitFor([&] { return !Shows(tip); }, 20000));
  // Timed out: it stays away while the mouse stays.
  QTest::mouseMove(control, QPoint(8, 8));
  // Five times InitialDelay, so a wrongly restarted timer would have shown the tip by now.
  QTest::qWait(100);
  EXPECT_FALSE(Shows(tip));
  // After leaving and coming back it shows again; a press hides it.
  Leave(control);
  Enter(control);
  EXPECT_TRUE(QTest::qWaitFor([&] { return Shows(tip); }, 20000));
  QTest::mousePress(control, Qt::LeftButton);
  EXPECT_FALSE(Shows(tip));
  QTest::mouseRelease(control, Qt::LeftButton);

  // The tip goes with the element.
  delete scheme.release();
  scheme = std::make_unique<TSchemeBase>();
  EXPECT_FALSE(tip);
  // The button is gone by now, so its pointer serves only as a lookup key.
  EXPECT_EQ(manager.TipWindow(button), nullptr);
}

TEST_F(HintTest, TrackingTipsFollowTheMouse) {
  manager.Tracking = 1;
  manager.Shape = 0;  // a balloon
  manager.Margin = 4;
  TQVButton* button = MakeButton("загрузка JPG");
  button->SetUpHint(&manager);
  QWidget* control = button->Control();
  QWidget* tip = manager.TipWindow(button);
  EXPECT_FALSE(tip->mask().isEmpty());

  Enter(control);
  // With Tracking on the tip is up when Enter returns, with no wait for InitialDelay.
  EXPECT_TRUE(tip->isVisible());
  QTest::mouseMove(control, QPoint(30, 10));
  QCoreApplication::processEvents();
  const int x = control->mapToGlobal(QPoint(30, 10)).x();
  EXPECT_EQ(tip->x(), x);
  Leave(control);
  EXPECT_FALSE(tip->isVisible());
}

TEST_F(HintTest, ControlsDestroyedWithTheirWindowLeaveNothingBehind) {
  TQVButton* button = MakeButton("останов");
  button->SetUpHint(&manager);
  QPointer<QWidget> tip = manager.TipWindow(button);
  window.reset();  // the platform destroys the controls first
  EXPECT_FALSE(tip);
  delete scheme.release();  // and then the element: nothing freed twice
  scheme = std::make_unique<TSchemeBase>();
}

}  // namespace
