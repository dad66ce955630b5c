#include "platform/desktop/app.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "engine/end_request.h"
#include "platform/process/program_end.h"

namespace {

// Sets or clears an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// An X server stand-in: something listening on the abstract socket of
// display :n, which is all the check looks for.
class FakeXServer {
 public:
  explicit FakeXServer(int n) {
    fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(n);
    std::memcpy(addr.sun_path + 1, path.data(), path.size());
    const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + path.size());
    ok_ = bind(fd_, reinterpret_cast<sockaddr*>(&addr), length) == 0 && listen(fd_, 4) == 0;
  }
  ~FakeXServer() { close(fd_); }
  bool ok() const { return ok_; }

 private:
  int fd_ = -1;
  bool ok_ = false;
};

bool Available(std::vector<const char*> args) {
  args.insert(args.begin(), "flickerbox");
  return DisplayAvailable(int(args.size()), const_cast<char**>(args.data()));
}

TEST(AppTest, DisplayCheckFollowsPlatformAndEnvironment) {
  const int n = 5000 + int(getpid() % 1000);
  FakeXServer server(n);
  ASSERT_TRUE(server.ok());
  const std::string live = ":" + std::to_string(n);
  const std::string liveScreen = live + ".0";
  const std::string dead = ":" + std::to_string(n + 1000);
  struct Case {
    const char* Platform;  // QT_QPA_PLATFORM
    const char* Display;
    const char* Wayland;
    std::vector<const char*> Args;
    bool Expected;
  };
  const Case cases[] = {
      {nullptr, nullptr, nullptr, {}, false},
      {nullptr, live.c_str(), nullptr, {}, true},
      {nullptr, liveScreen.c_str(), nullptr, {}, true},
      {nullptr, dead.c_str(), nullptr, {}, false},  // stale DISPLAY: Qt would abort
      {nullptr, "", nullptr, {}, false},
      {nullptr, "otherhost:0", nullptr, {}, true},  // remote: taken on trust
      {"offscreen", nullptr, nullptr, {}, true},
      {"minimal", nullptr, nullptr, {}, true},
      {"xcb", nullptr, nullptr, {}, false},
      {"xcb", live.c_str(), nullptr, {}, true},
      {"wayland", nullptr, nullptr, {}, false},
      {"wayland", nullptr, "wayland-0", {}, true},
      {"wayland;xcb", live.c_str(), nullptr, {}, true},
      {"wayland;xcb", nullptr, nullptr, {}, false},
      {"offscreen:fontengine=freetype", nullptr, nullptr, {}, true},
      {"xcb", nullptr, nullptr, {"-platform", "offscreen"}, true},
      {"offscreen", nullptr, nullptr, {"-platform", "xcb"}, false},
  };
  for (const Case& c : cases) {
    ScopedEnv platform("QT_QPA_PLATFORM", c.Platform);
    ScopedEnv display("DISPLAY", c.Display);
    ScopedEnv wayland("WAYLAND_DISPLAY", c.Wayland);
    EXPECT_EQ(Available(c.Args), c.Expected)
        << "platform " << (c.Platform ? c.Platform : "-") << " display "
        << (c.Display ? c.Display : "-") << " wayland " << (c.Wayland ? c.Wayland : "-");
  }
}

TEST(AppTest, ReportNoDisplayWritesOneLine) {
  testing::internal::CaptureStderr();
  ReportNoDisplay();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "flickerbox: no display to open windows on (set DISPLAY, or QT_QPA_PLATFORM=offscreen)\n");
}

TEST(AppTest, TerminationSignalsReachTheHandlerOnTheGuiThread) {
  int calls = 0;
  SetTerminationHandler([&] { ++calls; });
  raise(SIGTERM);
  EXPECT_EQ(calls, 0);  // not from inside the signal handler
  EXPECT_TRUE(QTest::qWaitFor([&] { return calls == 1; }, 30000));
  // The handler may refuse to end the program; the next signal comes again.
  raise(SIGINT);
  EXPECT_TRUE(QTest::qWaitFor([&] { return calls == 2; }, 30000));
  int replaced = 0;
  SetTerminationHandler([&] { ++replaced; });
  raise(SIGTERM);
  EXPECT_TRUE(QTest::qWaitFor([&] { return replaced == 1; }, 30000));
  EXPECT_EQ(calls, 2);
}

// The kernel may hand a signal to any thread. Sent to a worker on purpose
// (six times, as a probe under the tsan preset did), each still reaches the
// handler once, on the GUI thread, and the pending mark is handed between
// the two threads without a race.
TEST(AppTest, TerminationSignalsTakenByAWorkerReachTheHandlerOnTheGuiThread) {
  const QThread* gui = QThread::currentThread();
  int calls = 0;
  bool allOnGui = true;
  SetTerminationHandler([&] {
    ++calls;
    allOnGui = allOnGui && QThread::currentThread() == gui;
  });
  std::mutex lock;
  std::condition_variable changed;
  bool stop = false;
  std::thread worker([&] {
    std::unique_lock guard(lock);
    changed.wait(guard, [&] { return stop; });
  });
  for (int i = 1; i <= 6; ++i) {
    ASSERT_EQ(pthread_kill(worker.native_handle(), SIGTERM), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return calls == i; }, 5000)) << "signal " << i;
  }
  {
    std::lock_guard guard(lock);
    stop = true;
  }
  changed.notify_all();
  worker.join();
  EXPECT_EQ(calls, 6);
  EXPECT_TRUE(allOnGui);
  SetTerminationHandler({});
}

// A loop that truly hangs, waiting for ever or spinning: the watchdog ends
// the process once the signal has waited past the take limit (of wall time
// for the one, of the thread's own running time for the other), running the
// hard-end steps first (the temporary files, the recording) and answering
// 128 + the signal.
TEST(AppDeathTest, ASignalTheLoopNeverTakesEndsTheProcessAfterTheHardEndSteps) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const bool spins : {false, true}) {
    SCOPED_TRACE(spins ? "spinning" : "waiting");
    const std::string marker = testing::TempDir() + "hard-end-ran";
    std::remove(marker.c_str());
    EXPECT_EXIT(
        {
          SetTerminationHandler([] {});
          SetSignalTakeLimit(200);
          AtHardEnd([marker] { std::fclose(std::fopen(marker.c_str(), "w")); });
          raise(SIGTERM);  // never taken: this thread does not return to the loop
          volatile uint64_t turns = 0;
          for (;;) {
            if (spins) ++turns;
            else pause();
          }
        },
        testing::ExitedWithCode(128 + SIGTERM), "did not answer the signal");
    EXPECT_EQ(std::remove(marker.c_str()), 0) << "the hard-end steps did not run";
  }
}

// A second signal after the first has waited a while asks not to wait for
// the take limit; one that comes with the first (a terminal's SIGINT and a
// script's SIGTERM together) does not (the next test).
TEST(AppDeathTest, ALateSecondSignalAtAStuckLoopEndsTheProcessAtOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        SetTerminationHandler([] {});
        SetSignalTakeLimit(int64_t(1) << 40);
        raise(SIGINT);
        std::this_thread::sleep_for(std::chrono::milliseconds(kImpatientSecondSignalMs + 100));
        raise(SIGTERM);
        for (;;) pause();
      },
      testing::ExitedWithCode(128 + SIGINT), "did not answer the signal");
}

TEST(AppTest, SignalsThatComeTogetherAreOneEndForAHealthyLoop) {
  int calls = 0;
  SetTerminationHandler([&] { ++calls; });
  SetSignalTakeLimit(200);
  raise(SIGINT);
  raise(SIGTERM);
  raise(SIGHUP);
  EXPECT_TRUE(QTest::qWaitFor([&] { return calls >= 1; }, 30000));
  QTest::qWait(400);  // past the take limit: the watchdog must not fire
  EXPECT_GE(calls, 1);
  EXPECT_TRUE(ProgramEndRequested());
  EXPECT_EQ(ProgramEndSignal(), SIGINT);
  SetSignalTakeLimit(kDefaultSignalTakeLimitMs);
  SetTerminationHandler({});
  ClearProgramEndRequest();
}

}  // namespace
