// One main for every test program: a QApplication on the offscreen platform
// (tests/isolate sets it), so that widget tests and plain tests share a
// runner.
#include <gtest/gtest.h>

#include <QApplication>

#include <csignal>

int main(int argc, char** argv) {
  // A test program started as a script's background job (or under nohup)
  // inherits SIGINT (or SIGHUP) ignored, and the program keeps a signal it
  // was started with ignored: the tests of its signals start from the
  // default actions, as a program started from a terminal does.
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, SIG_DFL);
  testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
