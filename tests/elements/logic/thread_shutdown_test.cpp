// Ending the program, or freeing a scheme, while a thread element's worker
// is still inside the scheme; ending a worker that waits for the GUI thread.
// Each probe would free memory under a running worker (a fault that the
// asan preset shows) or hang (the watchdog ends the test).

#include <gtest/gtest.h>

#include <QTimer>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "elements/logic/hub.h"
#include "elements/logic/thread.h"
#include "elements/logic/win_tools.h"
#include "engine/container.h"
#include "engine/win/main_form.h"
#include "engine/win/program.h"
#include "tests/elements/logic/logic_fixture.h"
#include "tests/support/watchdog.h"

namespace shutdown_probes {

constexpr auto kPatience = std::chrono::seconds(5);  // only reached when something is broken

// Spins the calling thread (the GUI thread: nothing may be served meanwhile)
// until `flag` is set.
bool SpinUntil(const std::atomic<bool>& flag) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!flag.load()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

std::atomic<bool> gEntered{false};
std::atomic<bool> gLeft{false};
bool gLeftBeforeFreed = false;
std::atomic<int> gAfterCalls{0};

// Takes 200 ms inside its point and tells, when it is freed, whether the
// call had left it by then.
struct SlowReceiver : TElement {
  ~SlowReceiver() override { gLeftBeforeFreed = gLeft.load(); }
  void Take(TData&) {
    gEntered = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    gLeft = true;
  }
};

struct AfterReceiver : TElement {
  void Take(TData&) { gAfterCalls.fetch_add(1); }
};

// Thread (Delay 5, RunOnce) -> Hub, created after it -> the slow receiver,
// then a second receiver. Elements are freed last-created first, so without
// a stop step the hub and receivers go while the worker is inside them.
class HubBehindThread : public TSchemeBase {
 public:
  explicit HubBehindThread(bool withForm) {
    if (withForm) {
      Form = Add<TQVMainForm>(nullptr);
      Form->SetCaption("probe");
      Form->Init();
    }
    Thread = Add<TQVThread>();
    Thread->Delay = 5;
    Thread->RunOnce = true;
    Hub = Add<TQVHub>();
    Hub->SetOutCount(2);
    Slow = Add<SlowReceiver>();
    After = Add<AfterReceiver>();
    Connect<&TQVHub::Send>(Thread->OnExecute, Hub);
    Connect<&SlowReceiver::Take>(Hub->OnOut[0], Slow);
    Connect<&AfterReceiver::Take>(Hub->OnOut[1], After);
  }
  TQVMainForm* Form = nullptr;
  TQVThread* Thread;
  TQVHub* Hub;
  SlowReceiver* Slow;
  AfterReceiver* After;
};

std::unique_ptr<TSchemeBase> BuildHubBehindThread() {
  auto scheme = std::make_unique<HubBehindThread>(true);
  QTimer::singleShot(0, [thread = scheme->Thread] {
    TData v;
    thread->Start(v);
    // The worker is inside the slow receiver when the program ends.
    if (SpinUntil(gEntered)) TQVMainForm::MainForm()->RequestClose(true);
  });
  return scheme;
}

TEST(ThreadShutdown, TheProgramEntryEndsAWorkerBeforeFreeingWhatItRunsIn) {
  char name[] = "flickerbox";
  char* argv[] = {name, nullptr};
  EXPECT_EQ(RunProgram(1, argv, &BuildHubBehindThread), 0);
  EXPECT_TRUE(gEntered.load());
  EXPECT_TRUE(gLeftBeforeFreed) << "the receiver was freed while the worker was inside it";
  EXPECT_EQ(gAfterCalls.load(), 0) << "with dispatch off the chain ends at its next link";
}

TEST(ThreadShutdown, FreeingASchemeAnyOtherWayEndsItsWorkersFirst) {
  EnableDispatch();
  auto scheme = std::make_unique<HubBehindThread>(false);
  TData v;
  scheme->Thread->Start(v);
  ASSERT_TRUE(SpinUntil(gEntered));
  DisableDispatch();
  scheme.reset();
  EXPECT_TRUE(gLeftBeforeFreed) << "the receiver was freed while the worker was inside it";
  EXPECT_EQ(gAfterCalls.load(), 0);
}

std::atomic<bool> gAsking{false};
bool gRestarted = false;
bool gShownByTheEndedPass = false;

struct AskMark : TElement {
  void Take(TData&) { gAsking = true; }
};

// Thread (Restart, RunOnce) -> Hub -> mark, then window tools showing the
// form: the pass waits for the GUI thread inside ShowNormal.
class PassWaitingForTheGui : public TSchemeBase {
 public:
  PassWaitingForTheGui() {
    Form = Add<TQVMainForm>(nullptr);
    Form->SetCaption("probe");
    Form->Init();
    Thread = Add<TQVThread>();
    Thread->RunOnce = true;
    Thread->Restart = true;
    Hub = Add<TQVHub>();
    Hub->SetOutCount(2);
    Mark = Add<AskMark>();
    Tools = Add<TQVWinTools>();
    Connect<&TQVHub::Send>(Thread->OnExecute, Hub);
    Connect<&AskMark::Take>(Hub->OnOut[0], Mark);
    Connect<&TQVWinTools::ShowNormal>(Hub->OnOut[1], Tools);
    Connect<&TQVWin::Handle>(Tools->Handle, Form);
  }
  TQVMainForm* Form;
  TQVThread* Thread;
  TQVHub* Hub;
  AskMark* Mark;
  TQVWinTools* Tools;
};

std::unique_ptr<TSchemeBase> BuildPassWaitingForTheGui() {
  auto scheme = std::make_unique<PassWaitingForTheGui>();
  QTimer::singleShot(0, [s = scheme.get()] {
    s->Form->Control()->hide();
    TData v;
    s->Thread->Start(v);
    if (SpinUntil(gAsking)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));  // now inside its wait
      s->Thread->Start(v);  // Restart on the GUI thread: ends that worker
      gRestarted = true;
      // Its ShowNormal got its answer while the worker was being ended.
      gShownByTheEndedPass = s->Form->Control()->isVisible();
    }
    s->Form->RequestClose(true);
  });
  return scheme;
}

TEST(ThreadShutdown, RestartOnTheGuiThreadEndsAPassThatWaitsForTheGuiThread) {
  Watchdog watchdog("the restart of a worker waiting for the GUI thread");
  char name[] = "flickerbox";
  char* argv[] = {name, nullptr};
  EXPECT_EQ(RunProgram(1, argv, &BuildPassWaitingForTheGui), 0);
  EXPECT_TRUE(gRestarted);
  EXPECT_TRUE(gShownByTheEndedPass);
}

}  // namespace shutdown_probes
