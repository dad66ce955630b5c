// The remote page, through the whole program: a client of Qt's own
// WebSocket doing what the page's script does (one JSON message a change)
// against the remote serving a running control window (the frame timer at
// 40 ms, the stored picture as the background, offscreen).
//
// - BM_PageToValue: a message sent until the window's box holds the value
//   (the box's own change signal, on the GUI thread); 500 changes, 10 ms
//   apart.
// - BM_WindowToPage: a value set in the window as a person would until the
//   client has the page's message; 500 changes.
// - BM_HundredChangesASecond: FB_REMOTE_SECONDS (default 60) of 100
//   changes a second from the client while the frames run: changes lost,
//   frames a second and the worst gap between frames, and the resident
//   memory, threads and open files at the start and the end.
//
// The client runs on a thread of its own, as a page runs in a browser of
// its own. Offscreen Qt unless QT_QPA_PLATFORM says otherwise.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

#include <dirent.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/remote_control.h"
#include "bench/bench_support.h"
#include "elements/logic/timer.h"
#include "engine/link.h"
#include "engine/win/main_form.h"
#include "platform/desktop/ui_text.h"
#include "schemes/control_values.h"
#include "schemes/control_window_scheme.h"
#include "schemes/frame_timer_scheme.h"
#include "tests/support/program_controls.h"

namespace {
using Clock = std::chrono::steady_clock;
const std::string kToken = "0123456789abcdef0123456789abcdef";

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

int Threads() {
  FILE* f = std::fopen("/proc/self/status", "r");
  char line[256];
  int n = 0;
  while (f && std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "Threads: %d", &n) == 1) break;
  if (f) std::fclose(f);
  return n;
}

int OpenFiles() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d)) ++n;
    closedir(d);
  }
  return n - 3;  // ".", ".." and the listing's own
}

// The frame timer's ticks, timed, passed on.
struct TFrameClock {
  TLink Next;
  std::vector<Clock::time_point> Ticks;
  std::vector<double> FrameMs;
  void Take(TData& v) {
    const auto begin = Clock::now();
    Ticks.push_back(begin);
    FireEvent(Next, v);
    FrameMs.push_back(Ms(Clock::now() - begin));
  }
};

// Serves the GUI thread's events until `done` or the ceiling, sleeping
// between them as the program's loop does.
template <typename F>
void Serve(F done, Clock::duration ceiling) {
  const auto until = Clock::now() + ceiling;
  if (done()) return;
  QEventLoop loop;
  QTimer check;
  check.setTimerType(Qt::PreciseTimer);
  QObject::connect(&check, &QTimer::timeout, &loop, [&] {
    if (done() || Clock::now() >= until) loop.quit();
  });
  check.start(1);
  loop.exec();
}
void Sleep(Clock::duration d) {
  const auto until = Clock::now() + d;
  Serve([&] { return Clock::now() >= until; }, d);
}

// A page's WebSocket on a thread of its own. What it hears is kept with
// the time it came; Send and Pace may be called from any thread.
class TClient : public QThread {
 public:
  struct THeard {
    std::string Name;
    int Value;
    Clock::time_point At;
  };
  explicit TClient(uint16_t port) : port_(port) {}
  ~TClient() override {
    quit();
    wait();
  }
  bool Ready() const { return ready_; }
  void Send(const char* name, int value) {
    const QString text = QString::fromStdString(std::string("{\"name\":\"") + name +
                                                "\",\"value\":" + std::to_string(value) + "}");
    QMetaObject::invokeMethod(
        ws_, [ws = ws_, text] { ws->sendTextMessage(text); }, Qt::QueuedConnection);
  }
  // Sends `name` every 10 ms, a new value each time, until stopped.
  void Pace(const char* name, bool on) {
    QMetaObject::invokeMethod(
        ws_,
        [this, name, on] {
          pacing_ = on;
          if (!on) return pacer_->stop();
          QObject::disconnect(pacer_, nullptr, nullptr, nullptr);
          QObject::connect(pacer_, &QTimer::timeout, [this, name] {
            const int n = sent_++;
            ws_->sendTextMessage(
                QString::fromStdString(std::string("{\"name\":\"") + name +
                                       "\",\"value\":" + std::to_string(1 + n % 999) + "}"));
          });
          pacer_->start(10);
        },
        Qt::BlockingQueuedConnection);
  }
  int Sent() const { return sent_; }
  int HeardCount() const { return heardCount_; }
  std::vector<THeard> Heard() {
    std::lock_guard lock(lock_);
    return heard_;
  }

 protected:
  void run() override {
    QWebSocket ws(QString::fromStdString("http://127.0.0.1:" + std::to_string(port_)));
    QTimer pacer;
    pacer.setTimerType(Qt::PreciseTimer);
    ws_ = &ws;
    pacer_ = &pacer;
    QNetworkRequest request(
        QUrl(QString::fromStdString("ws://127.0.0.1:" + std::to_string(port_) + "/ws")));
    request.setRawHeader("Cookie", QByteArray::fromStdString("flickerbox_token=" + kToken));
    QObject::connect(&ws, &QWebSocket::textMessageReceived, [this](const QString& m) {
      const auto at = Clock::now();
      const QJsonObject o = QJsonDocument::fromJson(m.toUtf8()).object();
      if (o.value("type") == "controls") {
        ready_ = true;
        return;
      }
      ++heardCount_;
      // Not kept while pacing: the long run's memory is the program's.
      if (pacing_) return;
      std::lock_guard lock(lock_);
      heard_.push_back({o.value("name").toString().toStdString(), o.value("value").toInt(), at});
    });
    ws.open(request);
    exec();
    ws.close();
  }

 private:
  uint16_t port_;
  QWebSocket* ws_ = nullptr;
  QTimer* pacer_ = nullptr;
  std::atomic<bool> ready_{false};
  std::atomic<int> sent_{0};
  std::atomic<int> heardCount_{0};
  std::atomic<bool> pacing_{false};
  std::mutex lock_;
  std::vector<THeard> heard_;
};

// The running window, its remote and a connected client.
struct TShow {
  std::unique_ptr<TControlWindowScheme> Scheme;
  std::unique_ptr<TRemoteControl> Remote;
  std::unique_ptr<TClient> Client;
  TFrameClock Frames;

  explicit TShow(bool frames = true) {
    Scheme = std::make_unique<TControlWindowScheme>();
    program_controls::ChoosePicture(*Scheme);
    auto* timer = static_cast<TFrameTimerScheme*>(Scheme->FrameTimer->Current->Scheme);
    Frames.Next = timer->FrameTicker->OnTimer;
    Connect<&TFrameClock::Take>(timer->FrameTicker->OnTimer, &Frames);
    Scheme->ControlForm->Start();
    SetControlValue(*Scheme, *FindControlValue("frame_period_ms"), "40");
    if (!frames) program_controls::StopFrameTimer(*Scheme);
    Remote = std::make_unique<TRemoteControl>(kToken);
    std::string error;
    if (!Remote->Listen("127.0.0.1", 0, &error)) std::fprintf(stderr, "%s\n", error.c_str());
    Remote->Attach(*Scheme);
    Client = std::make_unique<TClient>(Remote->Port());
    Client->start();
    Serve([&] { return Client->Ready(); }, std::chrono::seconds(30));
  }
  ~TShow() {
    Client.reset();
    Remote.reset();
    Scheme->ControlForm->RequestClose(true);
    Scheme.reset();
  }
};

constexpr int kSamples = 500;

// Argument 1: the frames run, and each change is of the intensity (100 to
// 900 tiles a frame: a set waits for frames up to 900 tiles long); 2: the
// frames run at the defaults and each change is of the tags' delay, which
// leaves a frame's work as it is; 0: the frame timer stopped, the remote's
// own path alone.
void BM_PageToValue(benchmark::State& state) {
  for (auto _ : state) {
    TShow show(state.range(0) != 0);
    const bool heavier = state.range(0) != 2;
    const char* name = heavier ? "intensity" : "tag_delay_ms";
    const TControlValue& intensity = *FindControlValue(name);
    QObject context;
    Clock::time_point changed;
    int changes = 0;
    WatchControlValue(*show.Scheme, intensity, &context, [&] {
      changed = Clock::now();
      ++changes;
    });
    std::vector<double> ms;
    for (int i = 0; i < kSamples; ++i) {
      const int before = changes;
      const auto sent = Clock::now();
      show.Client->Send(name, (heavier ? 100 : 1000) + i % 800);
      Serve([&] { return changes > before; }, std::chrono::seconds(5));
      if (changes > before) ms.push_back(Ms(changed - sent));
      Sleep(std::chrono::milliseconds(10));
    }
    state.counters["changes"] = double(ms.size());
    state.counters["page_to_value_ms_median"] = Percentile(ms, 0.5);
    state.counters["page_to_value_ms_p99"] = Percentile(ms, 0.99);
    state.counters["frame_ms_p99"] = Percentile(show.Frames.FrameMs, 0.99);
  }
}
BENCHMARK(BM_PageToValue)
    ->Arg(1)
    ->Arg(2)
    ->Arg(0)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

void BM_WindowToPage(benchmark::State& state) {
  for (auto _ : state) {
    TShow show(state.range(0) != 0);
    const TControlValue& step = *FindControlValue("step");
    std::vector<double> ms;
    for (int i = 0; i < kSamples; ++i) {
      const int wanted = 20 + i % 900;
      const size_t before = show.Client->Heard().size();
      const auto set = Clock::now();
      SetControlValue(*show.Scheme, step, std::to_string(wanted));
      Clock::time_point seen{};
      Serve(
          [&] {
            const auto heard = show.Client->Heard();
            for (size_t k = before; k < heard.size(); ++k)
              if (heard[k].Name == "step" && heard[k].Value == wanted) seen = heard[k].At;
            return seen != Clock::time_point{};
          },
          std::chrono::seconds(5));
      if (seen != Clock::time_point{}) ms.push_back(Ms(seen - set));
      Sleep(std::chrono::milliseconds(10));
    }
    state.counters["changes"] = double(ms.size());
    state.counters["window_to_page_ms_median"] = Percentile(ms, 0.5);
    state.counters["window_to_page_ms_p99"] = Percentile(ms, 0.99);
  }
}
BENCHMARK(BM_WindowToPage)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_HundredChangesASecond(benchmark::State& state) {
  const char* chosen = std::getenv("FB_REMOTE_SECONDS");
  const int seconds = chosen ? std::atoi(chosen) : 60;
  for (auto _ : state) {
    TShow show;
    const TControlValue& intensity = *FindControlValue("intensity");
    QObject context;
    int changes = 0;
    WatchControlValue(*show.Scheme, intensity, &context, [&] { ++changes; });
    // Settled first: the frames' own first memory is not the remote's.
    Sleep(std::chrono::seconds(2));
    const TResidentMb memory0 = ResidentMb();
    const int threads0 = Threads(), files0 = OpenFiles();
    const size_t frames0 = show.Frames.Ticks.size();
    // Each a new value, so that each is a change of the box.
    const auto start = Clock::now();
    show.Client->Pace("intensity", true);
    // The memory a third of the way in: growth that stops is the heap
    // settling, growth that goes on is a leak.
    Sleep(std::chrono::seconds(seconds / 3));
    const TResidentMb memoryThird = ResidentMb();
    Sleep(std::chrono::seconds(seconds - seconds / 3));
    show.Client->Pace("intensity", false);
    const int sent = show.Client->Sent();
    Serve([&] { return changes >= sent; }, std::chrono::seconds(10));
    const double elapsed = Ms(Clock::now() - start) / 1000.0;
    std::vector<double> gaps;
    for (size_t i = frames0 + 1; i < show.Frames.Ticks.size(); ++i)
      gaps.push_back(Ms(show.Frames.Ticks[i] - show.Frames.Ticks[i - 1]));
    const TResidentMb memory1 = ResidentMb();
    state.counters["seconds"] = elapsed;
    state.counters["sent"] = sent;
    state.counters["changes_per_s"] = double(sent) / elapsed;
    state.counters["lost"] = sent - changes;
    state.counters["frames_per_s"] = double(show.Frames.Ticks.size() - frames0) / elapsed;
    state.counters["frame_gap_ms_p99"] = Percentile(gaps, 0.99);
    state.counters["frame_gap_ms_max"] = Percentile(gaps, 1.0);
    state.counters["frame_ms_median"] = Percentile(show.Frames.FrameMs, 0.5);
    state.counters["frame_ms_p99"] = Percentile(show.Frames.FrameMs, 0.99);
    state.counters["rss_mb_start"] = memory0.Now;
    state.counters["rss_mb_third"] = memoryThird.Now;
    state.counters["rss_mb_end"] = memory1.Now;
    state.counters["heard_by_page"] = show.Client->HeardCount();
    state.counters["threads_start"] = threads0;
    state.counters["threads_end"] = Threads();
    state.counters["files_start"] = files0;
    state.counters["files_end"] = OpenFiles();
  }
}
BENCHMARK(BM_HundredChangesASecond)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Never a sound card.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  QApplication app(argc, argv);
  UseUiLanguage("ru");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
