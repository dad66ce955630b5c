#include "platform/desktop/app.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLibraryInfo>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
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

#include "platform/process/end_request.h"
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

// A Wayland compositor stand-in: something listening on the socket at
// `path`, which is all the check looks for.
class FakeCompositor {
 public:
  explicit FakeCompositor(const std::string& path) : path_(path) {
    fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.data(), std::min(path.size(), sizeof addr.sun_path - 1));
    ok_ = bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && listen(fd_, 4) == 0;
  }
  ~FakeCompositor() {
    close(fd_);
    unlink(path_.c_str());
  }
  bool ok() const { return ok_; }

 private:
  std::string path_;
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
      {"wayland;xcb", live.c_str(), nullptr, {}, true},
      {"wayland;xcb", nullptr, nullptr, {}, false},
      // A stale WAYLAND_DISPLAY: Qt would abort.
      {"wayland", nullptr, "wayland-gone", {}, false},
      {nullptr, nullptr, "wayland-gone", {}, false},
      {nullptr, live.c_str(), "wayland-gone", {}, true},
      {"offscreen:fontengine=freetype", nullptr, nullptr, {}, true},
      {"xcb", nullptr, nullptr, {"-platform", "offscreen"}, true},
      {"offscreen", nullptr, nullptr, {"-platform", "xcb"}, false},
  };
  std::vector<Case> all(std::begin(cases), std::end(cases));
  // A live compositor, named in XDG_RUNTIME_DIR or by its path, wherever
  // Qt's Wayland plugin is installed (it is looked for where Qt looks).
  const std::string runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string name = "fb-wayland-" + std::to_string(getpid());
  FakeCompositor compositor(runtime + "/" + name);
  ASSERT_TRUE(compositor.ok());
  const std::string path = runtime + "/" + name;
  const bool plugin = !QDir(QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms")
                           .entryList({"libqwayland*.so"})
                           .isEmpty();
  const std::vector<Case> wayland = {
      {"wayland", nullptr, name.c_str(), {}, plugin},
      {"wayland-egl", nullptr, name.c_str(), {}, plugin},
      {"wayland", nullptr, path.c_str(), {}, plugin},
      // Qt's own order without QT_QPA_PLATFORM: a Wayland session first,
      // then X (XWayland beside it, or a Wayland plugin missing).
      {nullptr, nullptr, name.c_str(), {}, plugin},
      {nullptr, dead.c_str(), name.c_str(), {}, plugin},
      {nullptr, live.c_str(), name.c_str(), {}, true},
  };
  all.insert(all.end(), wayland.begin(), wayland.end());
  for (const Case& c : all) {
    ScopedEnv platform("QT_QPA_PLATFORM", c.Platform);
    ScopedEnv display("DISPLAY", c.Display);
    ScopedEnv wayland("WAYLAND_DISPLAY", c.Wayland);
    ScopedEnv session("XDG_SESSION_TYPE", nullptr);
    EXPECT_EQ(Available(c.Args), c.Expected)
        << "platform " << (c.Platform ? c.Platform : "-") << " display "
        << (c.Display ? c.Display : "-") << " wayland " << (c.Wayland ? c.Wayland : "-");
  }
}

TEST(AppTest, ReportNoDisplayWritesOneLine) {
  testing::internal::CaptureStderr();
  ReportNoDisplay();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "flickerbox: no display to open windows on (set DISPLAY or WAYLAND_DISPLAY, or "
            "QT_QPA_PLATFORM=offscreen)\n");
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

// A worker thread that only waits: on a condition variable, or in short
// sleeps. Asleep() once it has come back from its first wait. A signal
// sent to a thread before that can be lost in a ThreadSanitizer build:
// GCC 12's runtime sets up a thread's signal bookkeeping lazily, at its
// first wait, without guarding against a signal arriving meanwhile, and
// drops one that does (4 or 5 of 10 runs that signal a new thread at once
// lose their first signal; none once the thread has waited, and none
// without the sanitizer).
class WaitingWorker {
 public:
  explicit WaitingWorker(bool sleeps) : sleeps_(sleeps), thread_([this] { Run(); }) {}
  ~WaitingWorker() {
    {
      std::lock_guard guard(lock_);
      stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  bool Asleep() const { return asleep_.load(); }
  pthread_t Handle() { return thread_.native_handle(); }

 private:
  void Run() {
    std::unique_lock guard(lock_);
    while (!stop_) {
      if (sleeps_) {
        guard.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        guard.lock();
      } else {
        changed_.wait_for(guard, std::chrono::milliseconds(10));
      }
      asleep_.store(true);
    }
  }

  const bool sleeps_;
  std::mutex lock_;
  std::condition_variable changed_;
  bool stop_ = false;
  std::atomic<bool> asleep_{false};
  std::thread thread_;
};

// The kernel may hand a signal to any thread. Sent to a worker on purpose,
// one waiting on a condition variable and one that only sleeps, six times
// each, every signal still reaches the handler once, on the GUI thread,
// and the pending mark is handed between the two threads without a race.
TEST(AppTest, TerminationSignalsTakenByAWorkerReachTheHandlerOnTheGuiThread) {
  const QThread* gui = QThread::currentThread();
  int calls = 0;
  bool allOnGui = true;
  SetTerminationHandler([&] {
    ++calls;
    allOnGui = allOnGui && QThread::currentThread() == gui;
  });
  for (const bool sleeps : {false, true}) {
    SCOPED_TRACE(sleeps ? "a worker that sleeps" : "a worker on a condition variable");
    calls = 0;
    WaitingWorker worker(sleeps);
    ASSERT_TRUE(QTest::qWaitFor([&] { return worker.Asleep(); }, 30000));
    for (int i = 1; i <= 6; ++i) {
      ASSERT_EQ(pthread_kill(worker.Handle(), SIGTERM), 0);
      EXPECT_TRUE(QTest::qWaitFor([&] { return calls >= i; }, 30000)) << "signal " << i;
    }
    EXPECT_EQ(calls, 6);
  }
  EXPECT_TRUE(allOnGui);
  SetTerminationHandler({});
  ClearProgramEndRequest();
}

// A signal the process was started with ignored stays ignored (nohup's
// SIGHUP, SIGINT in a script's background job), whichever of the three it
// is; the other two still end the program. The handler answers the
// signal of the first request, so an ignored one that got through shows.
TEST(AppDeathTest, ASignalIgnoredAtTheStartStaysIgnored) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const int ignored : {SIGHUP, SIGINT, SIGTERM}) {
    SCOPED_TRACE(ignored);
    const int other = ignored == SIGTERM ? SIGHUP : SIGTERM;
    EXPECT_EXIT(
        {
          std::signal(ignored, SIG_IGN);
          SetTerminationHandler([] { std::_Exit(ProgramEndSignal()); });
          struct sigaction now {};
          sigaction(ignored, nullptr, &now);
          if (now.sa_handler != SIG_IGN) std::_Exit(100);
          raise(ignored);
          raise(other);
          if (!QTest::qWaitFor([] { return false; }, 30000)) std::_Exit(101);
        },
        testing::ExitedWithCode(other), "");
  }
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
            if (spins) turns = turns + 1;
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
