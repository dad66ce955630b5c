#include "app/osc_control.h"

#include <QObject>

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "elements/media/beat_detector.h"
#include "engine/link.h"
#include "platform/process/gui_thread.h"
#include "schemes/control_values.h"
#include "schemes/control_window_scheme.h"
#include "schemes/frame_notice.h"

namespace {
// Far more than a datagram on loopback or a LAN brings; a longer one is
// said and dropped.
constexpr size_t kLargestDatagram = 65536;
// Room for the messages of a burst of activity while the receiving thread
// is not scheduled.
constexpr int kReceiveBuffer = 1 << 20;

std::string AddressText(const sockaddr* address, socklen_t length) {
  char host[NI_MAXHOST] = "?", port[NI_MAXSERV] = "?";
  getnameinfo(address, length, host, sizeof host, port, sizeof port,
              NI_NUMERICHOST | NI_NUMERICSERV);
  std::string text = host;
  if (address->sa_family == AF_INET6) text = "[" + text + "]";
  text += ':';
  text += port;
  return text;
}

// The first UDP address of host:port; "" or why not.
std::string Resolve(const std::string& host, uint16_t port, bool passive, int family,
                    sockaddr_storage& out, socklen_t& length) {
  addrinfo hints{};
  hints.ai_family = family;
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_flags = passive ? AI_PASSIVE : 0;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (int code = getaddrinfo(host.c_str(), service.c_str(), &hints, &found))
    return "unknown host '" + host + "' (" + gai_strerror(code) + ")";
  std::memcpy(&out, found->ai_addr, found->ai_addrlen);
  length = found->ai_addrlen;
  freeaddrinfo(found);
  return "";
}

bool IsLoopback(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET)
    return (ntohl(reinterpret_cast<const sockaddr_in&>(address).sin_addr.s_addr) >> 24) == 127;
  if (address.ss_family == AF_INET6)
    return IN6_IS_ADDR_LOOPBACK(&reinterpret_cast<const sockaddr_in6&>(address).sin6_addr);
  return false;
}
}  // namespace

std::unique_ptr<TOscControl> TOscControl::Open(const TOscSettings& settings, std::string* error) {
  std::unique_ptr<TOscControl> osc(new TOscControl);
  if (!settings.Host.empty()) {
    sockaddr_storage address{};
    socklen_t length = 0;
    const std::string where = settings.Host + ":" + std::to_string(settings.Port);
    std::string why = Resolve(settings.Host, settings.Port, true, AF_UNSPEC, address, length);
    if (why.empty()) {
      osc->socket_ = socket(address.ss_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
      if (osc->socket_ < 0 ||
          bind(osc->socket_, reinterpret_cast<sockaddr*>(&address), length) != 0)
        why = std::strerror(errno);
    }
    if (!why.empty()) {
      *error = "--osc: cannot take UDP on " + where + ": " + why;
      return nullptr;
    }
    setsockopt(osc->socket_, SOL_SOCKET, SO_RCVBUF, &kReceiveBuffer, sizeof kReceiveBuffer);
    getsockname(osc->socket_, reinterpret_cast<sockaddr*>(&address), &length);
    osc->port_ =
        ntohs(address.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(address).sin6_port
                                            : reinterpret_cast<sockaddr_in&>(address).sin_port);
    if (!IsLoopback(address))
      std::fprintf(stderr,
                   "flickerbox: OSC on %s takes messages from the network: whoever reaches "
                   "this port can set every value\n",
                   where.c_str());
  }
  if (!settings.SendHost.empty()) {
    // Events go from the listening socket when there is one (so of its
    // family: "localhost" may name ::1 and 127.0.0.1); else from a socket
    // of their own.
    int family = AF_UNSPEC;
    if (osc->socket_ >= 0) {
      sockaddr_storage own{};
      socklen_t length = sizeof own;
      getsockname(osc->socket_, reinterpret_cast<sockaddr*>(&own), &length);
      family = own.ss_family;
    }
    sockaddr_storage to{};
    if (std::string why =
            Resolve(settings.SendHost, settings.SendPort, false, family, to, osc->sendToLength_);
        !why.empty()) {
      *error = "--osc-send: " + why;
      return nullptr;
    }
    osc->sendTo_ = to;
    if (osc->socket_ < 0) {
      osc->socket_ = socket(to.ss_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
      if (osc->socket_ < 0) {
        *error = std::string("--osc-send: no socket: ") + std::strerror(errno);
        return nullptr;
      }
    }
  }
  osc->wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (osc->wake_ < 0) {
    *error = std::string("--osc: no eventfd: ") + std::strerror(errno);
    return nullptr;
  }
  return osc;
}

TOscControl::~TOscControl() {
  Stop();
  if (socket_ >= 0) close(socket_);
  if (wake_ >= 0) close(wake_);
}

void TOscControl::Attach(TClassMainForm_1FF8B90& scheme) {
  scheme_ = &scheme;
  live_->store(true);
  if (sendTo_) {
    watches_ = std::make_unique<QObject>();
    for (const TControlValue& value : ControlValues()) {
      // The beat has an event of its own, at the beat (below).
      if (value.Settable || std::strcmp(value.Name, "beat") == 0) continue;
      WatchControlValue(scheme, value, watches_.get(), [this, &value] {
        if (!DispatchEnabled() || !scheme_) return;
        const TOscMessage now = OscValueMessage(*scheme_, value);
        if (std::strcmp(value.Name, "burst_count") == 0) {
          TOscMessage burst = now;
          burst.Path = std::string(kOscPrefix) + "burst";
          SendEvent(burst);
        }
        SendEvent(now);
      });
    }
    // Beats are heard on the recording thread: sent from the GUI thread,
    // as every other event.
    BeatDetectorOf(scheme).SetBeatListener([this, live = live_](uint64_t beats) {
      TOscMessage m;
      m.Path = std::string(kOscPrefix) + "beat";
      m.Args.push_back({'i', static_cast<int64_t>(static_cast<int32_t>(beats)), 0, {}});
      PostToGuiThread([this, live, m] {
        if (live->load()) SendEvent(m);
      });
    });
    scheme.FrameEnd->SetListener([this, live = live_](uint64_t frame) {
      TOscMessage m;
      m.Path = std::string(kOscPrefix) + "frame";
      m.Args.push_back({'i', static_cast<int64_t>(static_cast<int32_t>(frame)), 0, {}});
      if (IsGuiThread()) {
        if (live->load()) SendEvent(m);
        return;
      }
      PostToGuiThread([this, live, m] {
        if (live->load()) SendEvent(m);
      });
    });
  }
  if (port_ != 0) receiver_ = std::thread([this] { Receive(); });
}

void TOscControl::Stop() {
  // The scheme may be gone already: the frame listener it holds finds
  // `live_` false and touches nothing.
  if (!live_->exchange(false) && !receiver_.joinable()) return;
  if (receiver_.joinable()) {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t written = write(wake_, &one, sizeof one);
    receiver_.join();
  }
  watches_.reset();
  scheme_ = nullptr;
}

void TOscControl::Receive() {
  std::vector<uint8_t> buffer(kLargestDatagram);
  pollfd fds[2] = {{socket_, POLLIN, 0}, {wake_, POLLIN, 0}};
  for (;;) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    TDatagram datagram;
    datagram.FromLength = sizeof datagram.From;
    const ssize_t got = recvfrom(socket_, buffer.data(), buffer.size(), MSG_TRUNC | MSG_DONTWAIT,
                                 reinterpret_cast<sockaddr*>(&datagram.From), &datagram.FromLength);
    if (got < 0) continue;
    if (size_t(got) > buffer.size()) datagram.Problem = "a datagram longer than 64 KiB";
    else datagram.Problem = ReadOscPacket(buffer.data(), size_t(got), datagram.Messages);
    PostToGuiThread([this, live = live_, datagram = std::move(datagram)] {
      if (live->load()) Take(datagram);
    });
  }
}

void TOscControl::Take(const TDatagram& datagram) {
  if (!DispatchEnabled() || !scheme_) return;
  const auto* from = reinterpret_cast<const sockaddr*>(&datagram.From);
  for (const TOscMessage& message : datagram.Messages) {
    const TOscOutcome outcome = ApplyOscMessage(*scheme_, message);
    if (outcome.Answer) Send(outcome.Reply, from, datagram.FromLength);
    if (!outcome.Problem.empty())
      Report("from " + AddressText(from, datagram.FromLength) + ": " + outcome.Problem);
  }
  if (!datagram.Problem.empty())
    Report("from " + AddressText(from, datagram.FromLength) + ": " + datagram.Problem);
}

void TOscControl::Send(const TOscMessage& message, const sockaddr* to, socklen_t length) {
  const std::vector<uint8_t> bytes = OscBytes(message);
  // A receiver that is not there, or a full buffer, loses the event: the
  // frames never wait for the network.
  if (!bytes.empty()) sendto(socket_, bytes.data(), bytes.size(), MSG_DONTWAIT, to, length);
}

void TOscControl::SendEvent(const TOscMessage& message) {
  if (sendTo_) Send(message, reinterpret_cast<const sockaddr*>(&*sendTo_), sendToLength_);
}

void TOscControl::Report(const std::string& problem) {
  const auto now = std::chrono::steady_clock::now();
  if (lastSaid_ && now - *lastSaid_ < std::chrono::seconds(1)) {
    ++unsaid_;
    return;
  }
  lastSaid_ = now;
  std::string line = "flickerbox: OSC " + problem;
  if (unsaid_ > 0)
    line += " (and " + std::to_string(unsaid_) + " more since the last line, not said)";
  unsaid_ = 0;
  std::fprintf(stderr, "%s\n", line.c_str());
}
