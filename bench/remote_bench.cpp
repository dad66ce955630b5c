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
// The client runs on the GUI thread, so its own sending is part of what is
// measured. Offscreen Qt unless QT_QPA_PLATFORM says otherwise.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

#include <dirent.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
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

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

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
  void Take(TData& v) {
    Ticks.push_back(Clock::now());
    FireEvent(Next, v);
  }
};

// The running window, its remote and a connected client.
struct TShow {
  std::unique_ptr<TControlWindowScheme> Scheme;
  std::unique_ptr<TRemoteControl> Remote;
  QWebSocket Client{QString()};
  TFrameClock Frames;
  std::vector<QJsonObject> Received;
  std::function<void(const QJsonObject&)> OnMessage;

  TShow() {
    Scheme = std::make_unique<TControlWindowScheme>();
    program_controls::ChoosePicture(*Scheme);
    auto* timer = static_cast<TFrameTimerScheme*>(Scheme->FrameTimer->Current->Scheme);
    Frames.Next = timer->FrameTicker->OnTimer;
    Connect<&TFrameClock::Take>(timer->FrameTicker->OnTimer, &Frames);
    Scheme->ControlForm->Start();
    SetControlValue(*Scheme, *FindControlValue("frame_period_ms"), "40");
    Remote = std::make_unique<TRemoteControl>(kToken);
    std::string error;
    if (!Remote->Listen("127.0.0.1", 0, &error)) std::fprintf(stderr, "%s\n", error.c_str());
    Remote->Attach(*Scheme);
    const std::string origin = "http://127.0.0.1:" + std::to_string(Remote->Port());
    Client.~QWebSocket();
    new (&Client) QWebSocket(QString::fromStdString(origin));
    QNetworkRequest request(QUrl(QString::fromStdString(
        "ws://127.0.0.1:" + std::to_string(Remote->Port()) + "/ws")));
    request.setRawHeader("Cookie", QByteArray::fromStdString("flickerbox_token=" + kToken));
    bool ready = false;
    QObject::connect(&Client, &QWebSocket::textMessageReceived, [this, &ready](const QString& m) {
      const QJsonObject o = QJsonDocument::fromJson(m.toUtf8()).object();
      if (o.value("type") == "controls") ready = true;
      else if (OnMessage) OnMessage(o);
    });
    Client.open(request);
    Serve([&] { return ready; }, std::chrono::seconds(30));
    OnMessage = nullptr;
  }
  ~TShow() {
    Client.close();
    Remote.reset();
    Scheme->ControlForm->RequestClose(true);
    Scheme.reset();
  }

  template <typename F>
  static void Serve(F done, Clock::duration ceiling) {
    const auto until = Clock::now() + ceiling;
    while (!done() && Clock::now() < until)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
  }
  static void Sleep(Clock::duration d) {
    const auto until = Clock::now() + d;
    Serve([&] { return Clock::now() >= until; }, d);
  }
  void Send(const char* name, int value) {
    Client.sendTextMessage(QString::fromStdString(std::string("{\"name\":\"") + name +
                                                  "\",\"value\":" + std::to_string(value) + "}"));
  }
};

constexpr int kSamples = 500;

void BM_PageToValue(benchmark::State& state) {
  for (auto _ : state) {
    TShow show;
    const TControlValue& intensity = *FindControlValue("intensity");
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
      show.Send("intensity", 100 + i % 800);
      TShow::Serve([&] { return changes > before; }, std::chrono::seconds(5));
      if (changes > before) ms.push_back(Ms(changed - sent));
      TShow::Sleep(std::chrono::milliseconds(10));
    }
    state.counters["changes"] = double(ms.size());
    state.counters["page_to_value_ms_median"] = Percentile(ms, 0.5);
    state.counters["page_to_value_ms_p99"] = Percentile(ms, 0.99);
  }
}
BENCHMARK(BM_PageToValue)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_WindowToPage(benchmark::State& state) {
  for (auto _ : state) {
    TShow show;
    const TControlValue& step = *FindControlValue("step");
    Clock::time_point seen;
    int wanted = -1;
    bool got = false;
    show.OnMessage = [&](const QJsonObject& o) {
      if (o.value("name") == "step" && o.value("value").toInt() == wanted) {
        seen = Clock::now();
        got = true;
      }
    };
    std::vector<double> ms;
    for (int i = 0; i < kSamples; ++i) {
      wanted = 20 + i % 900;
      got = false;
      const auto set = Clock::now();
      SetControlValue(*show.Scheme, step, std::to_string(wanted));
      TShow::Serve([&] { return got; }, std::chrono::seconds(5));
      if (got) ms.push_back(Ms(seen - set));
      TShow::Sleep(std::chrono::milliseconds(10));
    }
    state.counters["changes"] = double(ms.size());
    state.counters["window_to_page_ms_median"] = Percentile(ms, 0.5);
    state.counters["window_to_page_ms_p99"] = Percentile(ms, 0.99);
  }
}
BENCHMARK(BM_WindowToPage)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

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
    TShow::Sleep(std::chrono::seconds(2));
    const TResidentMb memory0 = ResidentMb();
    const int threads0 = Threads(), files0 = OpenFiles();
    const size_t frames0 = show.Frames.Ticks.size();
    int sent = 0;
    QTimer sender;
    QObject::connect(&sender, &QTimer::timeout, [&] {
      // Each a new value, so that each is a change of the box.
      show.Send("intensity", 1 + sent % 999);
      ++sent;
    });
    const auto start = Clock::now();
    sender.start(10);
    TShow::Sleep(std::chrono::seconds(seconds));
    sender.stop();
    TShow::Serve([&] { return changes >= sent; }, std::chrono::seconds(10));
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
    state.counters["rss_mb_start"] = memory0.Now;
    state.counters["rss_mb_end"] = memory1.Now;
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
