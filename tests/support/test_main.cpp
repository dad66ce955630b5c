// One main for every test program: a QApplication on the offscreen platform
// (tests/isolate sets it), so that widget tests and plain tests share a
// runner.
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
