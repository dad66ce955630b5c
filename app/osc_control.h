#pragma once
// OSC over UDP for the control window: messages /flickerbox/NAME set and
// query its values (osc_messages.h says what each argument does), and
// events go out to one address: /flickerbox/frame (the frame's number)
// after every frame, /flickerbox/burst (the count) after every sound
// burst, and /flickerbox/NAME with the value whenever a read-only value of
// the registry changes (burst_count today; whatever is added as read-only
// is sent the same way).
//
// The socket is bound to the address asked for (127.0.0.1 unless told
// otherwise): liblo's own server binds every address, so it is not used;
// liblo reads and writes the messages.
//
// Threads
// - The receiving thread (this class's own) only reads datagrams, takes
//   them apart (ReadOscPacket) and posts them to the GUI thread; it never
//   touches a widget or the scheme and never waits for the GUI thread, so
//   it keeps reading while a frame runs.
// - The GUI thread applies the messages, answers queries (from the
//   listening socket, to the asker's address and port), sends the events
//   and says the problems on stderr: one line, at most one a second (the
//   lines left out are counted in the next one).
// - A sound frame ends on the burst worker: its event is posted to the
//   GUI thread like a message.
// Nothing is applied or sent once the dispatch is off (the program ends).

#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/osc_messages.h"

class QObject;
class TClassMainForm_1FF8B90;

struct TOscSettings {
  // Empty Host: take no messages. Port 0 takes one the system chooses.
  std::string Host;
  uint16_t Port = 0;
  // Empty SendHost: send no events.
  std::string SendHost;
  uint16_t SendPort = 0;
};

class TOscControl {
 public:
  // Binds the socket and finds where events go, before any window exists:
  // null with one line in `error` ("--osc: cannot take UDP on ...").
  static std::unique_ptr<TOscControl> Open(const TOscSettings& settings, std::string* error);
  // GUI thread.
  ~TOscControl();
  TOscControl(const TOscControl&) = delete;
  TOscControl& operator=(const TOscControl&) = delete;

  // GUI thread, once the scheme has started: begins taking messages and
  // sending events. Once.
  void Attach(TClassMainForm_1FF8B90& scheme);
  // GUI thread: no more messages or events; the receiving thread is ended.
  // Before the scheme is destroyed or after; again does nothing.
  void Stop();

  // The port messages are taken on (0 for none).
  uint16_t Port() const { return port_; }

 private:
  TOscControl() = default;
  struct TDatagram {
    sockaddr_storage From{};
    socklen_t FromLength = 0;
    std::vector<TOscMessage> Messages;
    std::string Problem;
  };
  void Receive();
  void Take(const TDatagram& datagram);
  void Send(const TOscMessage& message, const sockaddr* to, socklen_t length);
  void SendEvent(const TOscMessage& message);
  void Report(const std::string& problem);

  int socket_ = -1;  // listening (and sending), or sending only
  int wake_ = -1;    // an eventfd that ends the receiving thread
  uint16_t port_ = 0;
  std::optional<sockaddr_storage> sendTo_;
  socklen_t sendToLength_ = 0;
  std::thread receiver_;
  TClassMainForm_1FF8B90* scheme_ = nullptr;
  std::unique_ptr<QObject> watches_;
  std::optional<std::chrono::steady_clock::time_point> lastSaid_;
  int unsaid_ = 0;
  // Sound frames arrive on the burst worker and are posted; what is
  // posted after Stop finds this false.
  std::shared_ptr<std::atomic<bool>> live_ = std::make_shared<std::atomic<bool>>(false);
};
