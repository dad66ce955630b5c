#include "platform/desktop/key_state.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <thread>

namespace {

TEST(KeyStateTest, QtKeysMapToVirtualKeys) {
  struct Case {
    int Qt;
    bool Keypad;
    int Vk;
  };
  // clang-format off
  const Case cases[] = {
      {Qt::Key_1, false, 0x31},       {Qt::Key_0, false, 0x30},      {Qt::Key_A, false, 0x41},
      {Qt::Key_Z, false, 0x5A},       {Qt::Key_Return, false, 0x0D}, {Qt::Key_Enter, true, 0x0D},
      {Qt::Key_Escape, false, 0x1B},  {Qt::Key_Space, false, 0x20},  {Qt::Key_Left, false, 0x25},
      {Qt::Key_Up, false, 0x26},      {Qt::Key_Right, false, 0x27},  {Qt::Key_Down, false, 0x28},
      {Qt::Key_F1, false, 0x70},      {Qt::Key_F12, false, 0x7B},    {Qt::Key_Shift, false, 0x10},
      {Qt::Key_Control, false, 0x11}, {Qt::Key_Alt, false, 0x12},    {Qt::Key_Tab, false, 0x09},
      {Qt::Key_Backspace, false, 0x08}, {Qt::Key_Delete, false, 0x2E},
      // The keypad '1' is not the '1' key; a shifted '1' still is.
      {Qt::Key_1, true, 0x61},        {Qt::Key_Exclam, false, 0x31}, {Qt::Key_Plus, true, 0x6B},
      {Qt::Key_Minus, false, 0xBD},   {Qt::Key_unknown, false, 0},   {0x0439, false, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(VirtualKeyFromQt(c.Qt, c.Keypad), c.Vk) << std::hex << c.Qt << " keypad " << c.Keypad;
  }
  // The way back takes no keypad flag, so this list holds only codes that survive the round trip.
  // 0x61 cannot: it becomes Qt::Key_1, which without the flag maps to 0x31.
  for (int vk : {0x31, 0x41, 0x0D, 0x1B, 0x20, 0x25, 0x28, 0x70, 0x7B, 0x10, 0x11, 0x12}) {
    EXPECT_EQ(VirtualKeyFromQt(QtKeyFromVirtualKey(vk)), vk) << std::hex << vk;
  }
  EXPECT_EQ(QtKeyFromVirtualKey(0x61), Qt::Key_1);
  EXPECT_EQ(QtKeyFromVirtualKey(0xFF), Qt::Key_unknown);
}

TEST(KeyStateTest, TracksPressesAndReleasesDeliveredToWindows) {
  InstallKeyStateTracking();
  InstallKeyStateTracking();  // a second call changes nothing
  QWidget w;
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  EXPECT_FALSE(IsKeyDown(0x31));
  QTest::keyPress(&w, Qt::Key_1);
  EXPECT_TRUE(IsKeyDown(0x31));
  bool seenByWorker = false;
  std::thread([&] { seenByWorker = IsKeyDown(0x31); }).join();
  EXPECT_TRUE(seenByWorker);
  // The same Qt key with the keypad modifier is held under its own code, so releasing the plain
  // key below must leave 0x61 down.
  QTest::keyPress(&w, Qt::Key_1, Qt::KeypadModifier);
  EXPECT_TRUE(IsKeyDown(0x61));
  QTest::keyRelease(&w, Qt::Key_1);
  EXPECT_FALSE(IsKeyDown(0x31));
  EXPECT_TRUE(IsKeyDown(0x61));
  // Leaving the application releases everything still held.
  QEvent deactivate(QEvent::ApplicationDeactivate);
  QCoreApplication::sendEvent(qApp, &deactivate);
  EXPECT_FALSE(IsKeyDown(0x61));
  // Codes outside 0 to 255 must answer false like any key that is up.
  for (int vk : {0, -1, 256, 100000}) EXPECT_FALSE(IsKeyDown(vk));
}

}  // namespace
