#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/win/win_element.h"
#include "tests/support/dispatch_scope.h"

namespace {

// The simplest window element: a plain widget.
class PlainElement : public TQVWin {
 public:
  explicit PlainElement(QWidget* parent) : TQVWin(parent) {
    auto* widget = new QWidget(parent);
    widget->resize(40, 30);  // the "platform-chosen" size
    SetControl(widget);
  }
};

// One list for all the mouse outputs, so the entries also show the order in which they fired.
struct Log {
  std::vector<std::string> events;
  void Down(TData& v) { events.push_back("down " + ToText(v)); }
  void Up(TData& v) { events.push_back("up " + ToText(v)); }
  void Move(TData& v) { events.push_back("move " + ToText(v)); }
  void Wheel(TData& v) { events.push_back("wheel " + ToText(v)); }
  void Double(TData& v) { events.push_back("dbl " + ToText(v)); }
};

class WindowElement : public testing::Test {
 protected:
  void SetUp() override {
    parent = std::make_unique<QWidget>();
    parent->resize(200, 100);
  }
  // Declared before the parent, so it is destroyed after it and still in force while the widgets
  // go.
  DispatchScope dispatch;
  std::unique_ptr<QWidget> parent;
};

TEST_F(WindowElement, ZeroWidthKeepsThePlatformWidth) {
  PlainElement e(parent.get());
  // Zero means "not set": the width stays at the widget's own 40, while the height of 50 replaces
  // its 30.
  e.Width = 0;
  e.Height = 50;
  e.Init();
  EXPECT_EQ(e.Control()->width(), 40);
  EXPECT_EQ(e.Control()->height(), 50);
}

TEST_F(WindowElement, SetVisibleTakesTruthOfTheValue) {
  PlainElement e(parent.get());
  e.Init();
  // Qt reports a child as visible only while its parent is shown, so without this the last check
  // could not pass.
  parent->show();
  TData v = IntegerValue(0);
  e.SetVisible(v);
  EXPECT_FALSE(e.Control()->isVisible());
  // The integer 0 is false, but the text "0" is true: the kind of the value decides, not what it
  // spells.
  v = TextValue("0");
  e.SetVisible(v);
  EXPECT_TRUE(e.Control()->isVisible()) << "a text is always true";
}

TEST_F(WindowElement, MouseOutputsReportButtonsAndThePreviousState) {
  PlainElement e(parent.get());
  e.Init();
  parent->show();
  Log log;
  Connect<&Log::Down>(e.OnMouseDown, &log);
  Connect<&Log::Up>(e.OnMouseUp, &log);
  Connect<&Log::Move>(e.OnMouseMove, &log);
  Connect<&Log::Wheel>(e.OnMouseWheel, &log);
  Connect<&Log::Double>(e.OnDblClick, &log);
  QWidget* w = e.Control();

  QTest::mouseMove(w, QPoint(5, 5));
  QTest::mousePress(w, Qt::RightButton, {}, QPoint(5, 5));
  QTest::mouseMove(w, QPoint(6, 6));
  QTest::mouseRelease(w, Qt::RightButton, {}, QPoint(6, 6));
  QTest::mouseDClick(w, Qt::LeftButton, {}, QPoint(6, 6));
  QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -240), Qt::NoButton, {},
                    Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(w, &wheel);

  // QTest's mouseMove does not carry held buttons; the move after the press
  // reports the state recorded at the press.
  ASSERT_GE(log.events.size(), 5u);
  // With no button held a move reports -1. The right button is 1, so the press, the move after it
  // and the release all carry 1.
  EXPECT_EQ(log.events[0], "move -1");
  EXPECT_EQ(log.events[1], "down 1");
  EXPECT_EQ(log.events[2], "move 1");
  EXPECT_EQ(log.events[3], "up 1");
  // Searched for and not indexed, because a simulated double click also sends ordinary presses and
  // releases around it.
  EXPECT_NE(std::find(log.events.begin(), log.events.end(), "dbl 0"), log.events.end());
  // The raw angle is passed on with its sign: -240 is two notches of 120 towards the user.
  EXPECT_EQ(log.events.back(), "wheel -240");
}

TEST_F(WindowElement, EnterAndLeaveReachNobodyUnlessHooked) {
  // A manager outlives the elements registered with it.
  struct NoHints : THintManager {
    void Register(TQVWin*, const std::string&) override {}
    void Unregister(TQVWin*) override {}
    void MouseMoved(TQVWin*, int, int) override {}
  } manager;
  PlainElement e(parent.get());
  e.Init();
  // Without a manager the enter and leave events sent below are not passed to the outputs,
  // although both are connected.
  e.SetUpHint(nullptr);  // what every scheme does
  int crossings = 0;
  struct Counter {
    int* n;
    void Count(TData&) { ++*n; }
  } counter{&crossings};
  Connect<&Counter::Count>(e.OnMouseEnter, &counter);
  Connect<&Counter::Count>(e.OnMouseLeave, &counter);
  QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(e.Control(), &enter);
  QCoreApplication::sendEvent(e.Control(), &leave);
  EXPECT_EQ(crossings, 0);

  e.SetUpHint(&manager);
  QCoreApplication::sendEvent(e.Control(), &enter);
  QCoreApplication::sendEvent(e.Control(), &leave);
  // One enter and one leave from the second pair; the first pair added nothing.
  EXPECT_EQ(crossings, 2);
}

TEST_F(WindowElement, ControlDestroyedWithItsParentIsNotFreedTwice) {
  auto e = std::make_unique<PlainElement>(parent.get());
  e->Init();
  TData handle;
  e->Handle(handle);
  EXPECT_NE(handle.IntValue, 0);
  // Qt deletes children with their parent, so the element has to notice that its widget is gone
  // and drop the pointer.
  parent.reset();  // takes the control with it
  EXPECT_EQ(e->Control(), nullptr);
  e.reset();  // must not touch the control again (the sanitizer build checks)
}

TEST_F(WindowElement, FillAlignFollowsTheParent) {
  PlainElement e(parent.get());
  // 5 fills the parent: the widget's own 40 by 30 gives way to the full 200 by 100.
  e.Align = 5;
  e.Init();
  parent->show();
  EXPECT_EQ(e.Control()->geometry(), QRect(0, 0, 200, 100));
  // Nothing is called on the element after this, so it has to follow the parent's resize by
  // itself.
  parent->resize(300, 120);
  EXPECT_EQ(e.Control()->size(), QSize(300, 120));
  TData w;
  e.ActualWidth(w);
  EXPECT_EQ(w.IntValue, 300);
}

}  // namespace
