// Keyboard and window tools against the platform's key tracking and window
// registry.

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include <memory>

#include "elements/logic/keyboard.h"
#include "elements/logic/win_tools.h"
#include "platform/desktop/key_state.h"
#include "platform/desktop/window_registry.h"
#include "tests/elements/logic/logic_fixture.h"

namespace {

using System = LogicTest;
using V = std::vector<std::string>;

// The three expected entries of the first half come from three reads: nothing pressed gives 0, the
// key held gives 1, the key released gives 0 again. Tracking is installed before the first key
// event, so that the press and the release are both seen.
TEST_F(System, KeyboardReadsTheOneKey) {
  InstallKeyStateTracking();
  QWidget window;
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

  TQVKeyboard keyboard;
  keyboard.Key = 0x31;
  Spy state;
  Connect<&Spy::Take>(keyboard.OnState, &state);
  const TLink read = LinkTo<&TQVKeyboard::Read>(&keyboard);
  TData v;

  FireEvent(read, v);
  QTest::keyPress(&window, Qt::Key_1);
  FireEvent(read, v);
  // A held key leaves only the top bit of the 16-bit state set, which reads as INT16_MIN in a
  // signed field. OnState still sends a plain 1, so the raw state and the sent value are checked
  // apart.
  EXPECT_EQ(keyboard.LastState, INT16_MIN);
  QTest::keyRelease(&window, Qt::Key_1);
  FireEvent(read, v);
  EXPECT_EQ(keyboard.LastState, 0);
  EXPECT_EQ(state.got, (V{"i:0", "i:1", "i:0"}));

  // Another key held down is not the '1' key; the pin overrides the property.
  QTest::keyPress(&window, Qt::Key_2);
  FireEvent(read, v);
  Source pin{IntegerValue(0x32)};
  Connect<&Source::Answer>(keyboard.KeyPin, &pin);
  // The same key is still held and Key is still 0x31. Only the pin's 0x32 differs from the read
  // before, and it turns the answer from 0 to 1.
  FireEvent(read, v);
  QTest::keyRelease(&window, Qt::Key_2);
  EXPECT_EQ(state.got, (V{"i:0", "i:1", "i:0", "i:0", "i:1"}));
}

TEST_F(System, WinToolsShowsByHandle) {
  QWidget window;
  const int32_t handle = RegisterWindow(&window);
  TQVWinTools tools;
  const TLink maximize = LinkTo<&TQVWinTools::Maximize>(&tools);
  const TLink normal = LinkTo<&TQVWinTools::ShowNormal>(&tools);

  // The window is addressed by the integer from the registry, first carried by the event itself
  // and further down by the Handle pin.
  TData v = IntegerValue(handle);
  FireEvent(maximize, v);
  EXPECT_TRUE(window.isVisible());
  EXPECT_TRUE(window.isMaximized());

  Source pin{IntegerValue(handle)};
  Connect<&Source::Answer>(tools.Handle, &pin);
  // An empty event value leaves the pin as the only source of the handle, so the window can return
  // to normal only if the pin was asked.
  TData none;
  FireEvent(normal, none);
  EXPECT_TRUE(window.isVisible());
  EXPECT_FALSE(window.isMaximized());
}

TEST_F(System, WinToolsIgnoresStaleAndUnknownHandles) {
  auto window = std::make_unique<QWidget>();
  // The number outlives its window: the widget is destroyed on the next line, so the registry has
  // to resolve the handle to nothing and not to a dangling pointer.
  const int32_t stale = RegisterWindow(window.get());
  window.reset();
  TQVWinTools tools;
  for (int32_t handle : {stale, 0, -1, 123456789}) {
    TData v = IntegerValue(handle);
    FireEvent(LinkTo<&TQVWinTools::Maximize>(&tools), v);
    FireEvent(LinkTo<&TQVWinTools::ShowNormal>(&tools), v);
  }
  SUCCEED();  // nothing to show, nothing crashed
}

}  // namespace
