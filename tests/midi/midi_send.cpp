// A MIDI controller for the tests, on JACK (JACK_DEFAULT_SERVER names the
// server):
//
//   midi_send PORT MESSAGE...   connects its output to the first MIDI input
//                               port whose name contains PORT and sends each
//                               MESSAGE, three bytes in hexadecimal
//                               ("b00764"), in order
//   midi_send --virtual NAME    makes an output port midi_send:NAME, says
//                               "ready" on stdout, then sends each line of
//                               stdin (a MESSAGE) once the port is
//                               connected, until stdin ends
//
// Written on JACK itself, not through RtMidi, so that it can wait for what
// makes delivery certain: messages go out in the first cycle in which the
// port is connected, and the program ends only after that cycle, so none is
// lost to a connection not yet in the graph or to a port closed too soon.
// Status 0 when everything was sent, 1 with one line on stderr otherwise.
#include <jack/jack.h>
#include <jack/midiport.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {
struct TSender {
  jack_port_t* Port = nullptr;
  std::mutex Lock;
  std::vector<std::vector<unsigned char>> Pending;  // under Lock
  std::atomic<long> Sent{0};
  std::atomic<long> Cycles{0};
};

int Process(jack_nframes_t frames, void* data) {
  auto* s = static_cast<TSender*>(data);
  void* buffer = jack_port_get_buffer(s->Port, frames);
  jack_midi_clear_buffer(buffer);
  if (jack_port_connected(s->Port) > 0) {
    std::unique_lock lock(s->Lock, std::try_to_lock);
    if (lock.owns_lock()) {
      for (const auto& m : s->Pending) jack_midi_event_write(buffer, 0, m.data(), m.size());
      s->Sent += static_cast<long>(s->Pending.size());
      s->Pending.clear();
    }
  }
  ++s->Cycles;
  return 0;
}

bool Bytes(const std::string& hex, std::vector<unsigned char>& out) {
  if (hex.size() != 6) return false;
  out.clear();
  for (size_t i = 0; i < 6; i += 2) {
    char* end = nullptr;
    const std::string pair = hex.substr(i, 2);
    out.push_back(static_cast<unsigned char>(std::strtoul(pair.c_str(), &end, 16)));
    if (*end) return false;
  }
  return true;
}

// Waits until `done`, or 30 s.
template <typename F>
bool WaitFor(F done) {
  const auto ceiling = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done()) {
    if (std::chrono::steady_clock::now() > ceiling) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

int Fail(const std::string& why) {
  std::fprintf(stderr, "midi_send: %s\n", why.c_str());
  return 1;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Fail("usage: midi_send PORT MESSAGE... | midi_send --virtual NAME");
  const bool virtualPort = std::string(argv[1]) == "--virtual";
  TSender s;
  jack_client_t* client = jack_client_open("midi_send", JackNoStartServer, nullptr);
  if (!client) return Fail("no JACK server");
  s.Port = jack_port_register(client, virtualPort ? argv[2] : "out", JACK_DEFAULT_MIDI_TYPE,
                              JackPortIsOutput, 0);
  if (!s.Port || jack_set_process_callback(client, &Process, &s) != 0 || jack_activate(client))
    return Fail("cannot make a MIDI output port");
  long wanted = 0;
  auto add = [&](const std::string& hex) {
    std::vector<unsigned char> m;
    if (!Bytes(hex, m)) return false;
    std::lock_guard lock(s.Lock);
    s.Pending.push_back(m);
    ++wanted;
    return true;
  };
  if (virtualPort) {
    std::printf("ready\n");
    std::fflush(stdout);
    for (std::string line; std::getline(std::cin, line);)
      if (!line.empty() && !add(line)) return Fail("not three bytes in hexadecimal: " + line);
  } else {
    const char** ports = jack_get_ports(client, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput);
    std::string target;
    for (size_t i = 0; ports && ports[i] && target.empty(); ++i)
      if (std::strstr(ports[i], argv[1])) target = ports[i];
    if (ports) jack_free(ports);
    if (target.empty()) return Fail(std::string("no MIDI input port containing ") + argv[1]);
    for (int i = 2; i < argc; ++i)
      if (!add(argv[i])) return Fail(std::string("not three bytes in hexadecimal: ") + argv[i]);
    if (jack_connect(client, jack_port_name(s.Port), target.c_str()) != 0)
      return Fail("cannot connect to " + target);
  }
  if (!WaitFor([&] { return s.Sent.load() >= wanted; })) return Fail("the messages did not go out");
  // The cycle that carried them is over once another has begun.
  const long after = s.Cycles.load() + 1;
  WaitFor([&] { return s.Cycles.load() > after; });
  jack_client_close(client);
  return 0;
}
