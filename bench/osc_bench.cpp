// OSC on loopback into the running control window, in process: a sender
// thread writes /flickerbox/NAME datagrams to the OSC socket
// (127.0.0.1, a port of the system's choice) while the frames run at the
// start settings (the frame timer, 100 ms), the output window at 1920 x
// 1080 and the events sent out to a second socket a counting thread reads.
//
// - BM_OscToWindow: the time from a message's sendto to the moment the
//   window's box holds its value (WatchControlValue, on the GUI thread),
//   one message every 5 ms, 2000 of them, intensity cycling through
//   1 to 40.
// - BM_OscSustained: 1000 messages a second for FB_OSC_SECONDS (default
//   60) of tag_delay_ms, each a new value: how many reached the box, the
//   frames sent out against the frame timer's pace, and the resident
//   size, threads and open files after the first 20 s (the program's
//   first ~120 frames fill the rotation's kept turns: new memory that is
//   not the messages') against the end.
//
// Runs on SDL's disk driver in a folder of its own (the "microphone" is
// silence). Offscreen Qt unless QT_QPA_PLATFORM says otherwise.

#include <benchmark/benchmark.h>

#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/osc_control.h"
#include "app/osc_messages.h"
#include "bench/bench_support.h"
#include "bench/program_main.h"
#include "engine/win/main_form.h"
#include "schemes/control_values.h"
#include "schemes/control_window_scheme.h"
#include "tests/support/program_controls.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::string& BenchDir() { return MadeBenchDir("osc"); }

int64_t Now() { return Clock::now().time_since_epoch().count(); }

int CountEntries(const char* folder) {
  int n = 0;
  if (DIR* d = opendir(folder)) {
    while (readdir(d)) ++n;
    closedir(d);
  }
  return n - 2;
}

// A UDP socket on 127.0.0.1 with a port of the system's choice.
int LoopbackSocket(uint16_t& port) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t length = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
  port = ntohs(a.sin_port);
  return fd;
}

// The running program's window with OSC attached, and a socket counting
// the frames it sends out.
struct Rig {
  std::unique_ptr<TControlWindowScheme> scheme;
  std::unique_ptr<TOscControl> osc;
  int sink = -1;
  std::atomic<bool> stop{false};
  std::atomic<int64_t> framesOut{0};
  std::thread counter;

  Rig() {
    uint16_t sinkPort = 0;
    sink = LoopbackSocket(sinkPort);
    std::string error;
    osc = TOscControl::Open({"127.0.0.1", 0, "127.0.0.1", sinkPort}, &error);
    if (!osc) std::fprintf(stderr, "%s\n", error.c_str());
    scheme = std::make_unique<TControlWindowScheme>();
    scheme->ControlForm->Start();
    program_controls::ShowOutputWindow(*scheme, 1920, 1080);
    osc->Attach(*scheme);
    counter = std::thread([this] {
      std::vector<uint8_t> buffer(2048);
      pollfd p{sink, POLLIN, 0};
      while (!stop) {
        if (poll(&p, 1, 50) <= 0) continue;
        const ssize_t n = recv(sink, buffer.data(), buffer.size(), 0);
        std::vector<TOscMessage> got;
        if (n > 0 && ReadOscPacket(buffer.data(), size_t(n), got).empty() && !got.empty() &&
            got[0].Path == "/flickerbox/frame")
          ++framesOut;
      }
    });
  }
  ~Rig() {
    stop = true;
    counter.join();
    osc->Stop();
    scheme->ControlForm->RequestClose(true);
    scheme.reset();
    osc.reset();
    close(sink);
  }

  // Runs the program's loop (which sleeps between events) until `done`.
  template <class F>
  void RunUntil(F done, std::chrono::seconds ceiling) {
    const auto until = Clock::now() + ceiling;
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
      if (done() || Clock::now() >= until) loop.quit();
    });
    check.start(20);
    loop.exec();
  }
};

// Sends `count` messages /flickerbox/`name` i value(k), one every `gap`,
// noting when each left.
std::thread Sender(uint16_t port, const char* name, int count, std::chrono::microseconds gap,
                   int (*value)(int), std::vector<std::atomic<int64_t>>& sentAt) {
  return std::thread([=, &sentAt] {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(port);
    auto next = Clock::now();
    for (int k = 0; k < count; ++k) {
      std::this_thread::sleep_until(next);
      next += gap;
      const std::vector<uint8_t> bytes =
          OscBytes({std::string(kOscPrefix) + name, {{'i', value(k), 0, {}}}});
      sentAt[size_t(k)] = Now();
      sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    close(fd);
  });
}

void BM_OscToWindow(benchmark::State& state) {
  constexpr int kMessages = 2000;
  for (auto _ : state) {
    Rig rig;
    const TControlValue& intensity = *FindControlValue("intensity");
    std::vector<std::atomic<int64_t>> sentAt(kMessages);
    std::vector<double> micros;
    int seen = 0;
    QObject context;
    WatchControlValue(*rig.scheme, intensity, &context, [&] {
      const int64_t now = Now();
      const int value = std::atoi(ReadControlValue(*rig.scheme, intensity).c_str());
      // Message k carries 1 + k % 40: the one just applied is the next one
      // not yet seen.
      if (seen < kMessages && value == 1 + seen % 40) {
        micros.push_back(double(now - sentAt[size_t(seen)]) / 1000.0);
        ++seen;
      }
    });
    // A second of frames first: the first ones fill the program's caches.
    rig.RunUntil([] { return false; }, std::chrono::seconds(1));
    std::thread sender = Sender(
        rig.osc->Port(), "intensity", kMessages, std::chrono::microseconds(5000),
        [](int k) { return 1 + k % 40; }, sentAt);
    rig.RunUntil([&] { return seen >= kMessages; }, std::chrono::seconds(60));
    sender.join();
    state.counters["messages"] = kMessages;
    state.counters["applied"] = seen;
    state.counters["osc_to_window_ms_median"] = Percentile(micros, 0.5) / 1000.0;
    state.counters["osc_to_window_ms_p99"] = Percentile(micros, 0.99) / 1000.0;
    state.counters["osc_to_window_ms_max"] = Percentile(micros, 1.0) / 1000.0;
  }
}
BENCHMARK(BM_OscToWindow)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_OscSustained(benchmark::State& state) {
  const char* chosen = std::getenv("FB_OSC_SECONDS");
  const int seconds = chosen ? std::max(10, std::atoi(chosen)) : 60;
  const int messages = seconds * 1000;
  const int warmUp = std::min(20, seconds / 2);
  for (auto _ : state) {
    Rig rig;
    const TControlValue& delay = *FindControlValue("tag_delay_ms");
    std::vector<std::atomic<int64_t>> sentAt(size_t(messages) + 1);
    int applied = 0;
    std::string last;
    QObject context;
    WatchControlValue(*rig.scheme, delay, &context, [&] {
      const std::string now = ReadControlValue(*rig.scheme, delay);
      if (now != last) ++applied;
      last = now;
    });
    rig.RunUntil([] { return false; }, std::chrono::seconds(1));
    const int64_t framesBefore = rig.framesOut;
    const auto start = Clock::now();
    std::thread sender = Sender(
        rig.osc->Port(), "tag_delay_ms", messages, std::chrono::microseconds(1000),
        [](int k) { return 20000 + k; }, sentAt);
    TResidentMb warm;
    int threadsWarm = 0, filesWarm = 0;
    rig.RunUntil(
        [&] {
          if (threadsWarm == 0 && Clock::now() - start >= std::chrono::seconds(warmUp)) {
            warm = ResidentMb();
            threadsWarm = CountEntries("/proc/self/task");
            filesWarm = CountEntries("/proc/self/fd");
          }
          return applied >= messages;
        },
        std::chrono::seconds(seconds + 60));
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    sender.join();
    const TResidentMb end = ResidentMb();
    state.counters["seconds"] = took;
    state.counters["messages"] = messages;
    state.counters["lost"] = messages - applied;
    // The frame timer asks for one frame every 100 ms.
    state.counters["frames_per_s"] = double(rig.framesOut - framesBefore) / took;
    state.counters["rss_mb_warm"] = warm.Now;
    state.counters["rss_mb_end"] = end.Now;
    state.counters["threads_warm"] = threadsWarm;
    state.counters["threads_end"] = CountEntries("/proc/self/task");
    state.counters["files_warm"] = filesWarm;
    state.counters["files_end"] = CountEntries("/proc/self/fd");
  }
}
BENCHMARK(BM_OscSustained)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
  setenv("SDL_DISKAUDIOFILEIN", "/dev/zero", 1);
  setenv("TMPDIR", BenchDir().c_str(), 1);
  return RunProgramBenchmarks(argc, argv, [] {
    DisableDispatch();
    RemoveBenchDir(BenchDir());
  });
}
