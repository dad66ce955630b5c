// From a MIDI control change to the value in the control window, through a
// real port: a JACK server on the dummy driver (48 kHz, FB_MIDI_PERIOD
// frames a period, 64 by default), the program's "Flickerbox" port, and a
// sender on JACK in this process, connected to it as a controller is. A
// knob mapped to "исходная ширина" moves 500 times, each move waited for.
//
//   wire_to_value_ms   from the sender's process cycle that put the message
//                      on its port (the message is in the server) to the
//                      box's change told on the GUI thread
//   send_to_value_ms   from the knob's move (the message handed to the
//                      sender) to the same: also waits for the next cycle,
//                      half a period on average
//
// Offscreen Qt unless QT_QPA_PLATFORM says otherwise.

#include <benchmark/benchmark.h>
#include <jack/jack.h>
#include <jack/midiport.h>

#include <QApplication>
#include <QEventLoop>
#include <QObject>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/midi_control.h"
#include "app/midi_map.h"
#include "bench/bench_support.h"
#include "engine/link.h"
#include "schemes/control_values.h"
#include "schemes/control_window_scheme.h"
#include "tests/midi/jack_server.h"

namespace {
using Clock = std::chrono::steady_clock;

int64_t Now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
      .count();
}

// A controller on JACK: writes the pending value as a control change (channel
// 1, controller 7) in its next cycle and notes when.
struct TSender {
  jack_client_t* Client = nullptr;
  jack_port_t* Port = nullptr;
  std::atomic<int> Pending{-1};
  std::atomic<int64_t> WiredAt{0};

  static int Process(jack_nframes_t frames, void* data) {
    auto* s = static_cast<TSender*>(data);
    void* buffer = jack_port_get_buffer(s->Port, frames);
    jack_midi_clear_buffer(buffer);
    const int value = s->Pending.load();
    if (value >= 0 && jack_port_connected(s->Port) > 0) {
      const unsigned char cc[3] = {0xB0, 7, static_cast<unsigned char>(value)};
      jack_midi_event_write(buffer, 0, cc, 3);
      s->WiredAt = Now();
      s->Pending = -1;
    }
    return 0;
  }
  bool Open() {
    Client = jack_client_open("midi_bench", JackNoStartServer, nullptr);
    if (!Client) return false;
    Port = jack_port_register(Client, "knob", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    return Port && jack_set_process_callback(Client, &Process, this) == 0 &&
           jack_activate(Client) == 0 &&
           jack_connect(Client, jack_port_name(Port), "Flickerbox:Flickerbox") == 0;
  }
  ~TSender() {
    if (Client) jack_client_close(Client);
  }
};

void BM_MidiToValue(benchmark::State& state) {
  const char* period = std::getenv("FB_MIDI_PERIOD");
  TJackServer jack(period ? std::atoi(period) : 64);
  if (!jack.Why().empty()) {
    state.SkipWithError(jack.Why().c_str());
    return;
  }
  for (auto _ : state) {
    auto scheme = std::make_unique<TControlWindowScheme>();
    auto map = std::make_shared<TMidiMap>();
    const TControlValue& width = *FindControlValue("source_width");
    map->Set(width, {TMidiSource::TKind::Control, 1, 7});
    auto route = std::make_shared<TMidiRoute>();
    route->Control = new TMidiControl(*scheme, map);
    TMidiInput input;
    std::string error;
    TSender sender;
    if (!OpenMidiInput(input, TMidiApi::Jack, "", route, &error) || !sender.Open()) {
      state.SkipWithError(("cannot open the ports: " + error).c_str());
      return;
    }
    int64_t applied = 0;
    QObject context;
    WatchControlValue(*scheme, width, &context, [&] { applied = Now(); });

    std::vector<double> wire, send;
    for (int i = 0; i < 500; ++i) {
      applied = 0;
      // Values that always change the box: 10..59 and 70..119 in turn.
      const int value = (i % 2 ? 70 : 10) + i % 50;
      const int64_t moved = Now();
      sender.Pending = value;
      const auto until = Clock::now() + std::chrono::seconds(10);
      while (!applied && Clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
      if (!applied) break;
      wire.push_back(double(applied - sender.WiredAt.load()) / 1e6);
      send.push_back(double(applied - moved) / 1e6);
      // Moves fall anywhere in the next cycle, as a hand's do.
      std::this_thread::sleep_for(std::chrono::microseconds(300 + (i * 137) % 1000));
    }
    input.Close();
    state.counters["messages"] = double(wire.size());
    state.counters["wire_to_value_ms_median"] = Percentile(wire, 0.5);
    state.counters["wire_to_value_ms_p99"] = Percentile(wire, 0.99);
    state.counters["send_to_value_ms_median"] = Percentile(send, 0.5);
    state.counters["send_to_value_ms_p99"] = Percentile(send, 0.99);
  }
}
BENCHMARK(BM_MidiToValue)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);  // no sound is played here
  QApplication app(argc, argv);
  EnableDispatch();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
