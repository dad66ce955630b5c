#include "platform/app.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

bool EnvSet(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

// Connects to the Unix socket at `path` (a leading '@' names an abstract
// socket) and answers whether anybody listens there.
bool UnixSocketListens(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof(addr.sun_path)) return false;
  std::memcpy(addr.sun_path, path.data(), path.size());
  socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + path.size());
  if (path[0] == '@') {
    addr.sun_path[0] = '\0';
  } else {
    length += 1;  // the terminating zero of a path name
  }
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), length) == 0;
  ::close(fd);
  return ok;
}

// DISPLAY is "[host]:N[.screen]". Only a local display (no host, or "unix")
// can be checked cheaply; a remote one is taken on trust.
bool X11DisplayReachable() {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return false;
  const std::string_view value(display);
  const size_t colon = value.rfind(':');
  if (colon == std::string_view::npos) return false;
  const std::string_view host = value.substr(0, colon);
  if (!host.empty() && host != "unix") return true;
  std::string number(value.substr(colon + 1));
  number = number.substr(0, number.find('.'));
  if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return false;
  const std::string path = "/tmp/.X11-unix/X" + number;
  return UnixSocketListens(path) || UnixSocketListens("@" + path);
}

bool PlatformAvailable(std::string_view name) {
  name = name.substr(0, name.find(':'));  // "offscreen:fontengine=..." and the like
  if (name == "xcb") return X11DisplayReachable();
  if (name.substr(0, 7) == "wayland") return EnvSet("WAYLAND_DISPLAY");
  return name == "offscreen" || name == "minimal" || name == "minimalegl" ||
         name == "linuxfb" || name == "eglfs" || name == "vnc" || name == "vkkhrdisplay";
}

// Termination signals. The handler may only use async-signal-safe calls,
// and it runs on whichever thread the kernel picks: what it touches is a
// lock-free atomic and a descriptor that stays open for the whole process
// (closing it while a handler on another thread is about to write would let
// the byte land in whatever file takes the number next).
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free flag");
int gSignalRead = -1;                   // GUI thread only
std::atomic<int> gSignalWrite{-1};      // read by the handler; set once
std::atomic<int> gSignalPending{0};     // 1 from the signal until the GUI thread takes it
std::function<void()> gTerminationHandler;  // GUI thread only
QSocketNotifier* gNotifier = nullptr;       // GUI thread only

extern "C" void OnTerminationSignal(int signal) {
  const int savedErrno = errno;
  if (gSignalPending.exchange(1) != 0) {
    // The loop has not taken the previous one: it is stuck. Leave the hard way.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
  } else {
    const char byte = 1;
    [[maybe_unused]] ssize_t written = ::write(gSignalWrite.load(), &byte, 1);
  }
  errno = savedErrno;
}

void DrainSignalBytes() {
  char buffer[64];
  while (::read(gSignalRead, buffer, sizeof buffer) > 0) {
  }
}

void OnSignalReadable() {
  DrainSignalBytes();
  gSignalPending.store(0);
  // A signal that comes while the handler runs a nested loop (a message box
  // in the close chain) belongs to the close already under way.
  static bool running = false;
  if (running) return;
  running = true;
  if (gTerminationHandler) {
    std::function<void()> handler = gTerminationHandler;  // it may replace itself
    handler();
  } else {
    QCoreApplication::quit();
  }
  running = false;
}

void SetSignalAction(void (*handler)(int)) {
  struct sigaction action{};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
}

// Once per application. The socket pair is made once per process and kept.
bool InstallSignalHandlers() {
  if (gSignalWrite.load() < 0) {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pair) != 0) {
      return false;
    }
    gSignalRead = pair[0];
    gSignalWrite.store(pair[1]);
  }
  // Bytes left by a signal that came as an earlier application went away.
  DrainSignalBytes();
  gSignalPending.store(0);
  gNotifier = new QSocketNotifier(gSignalRead, QSocketNotifier::Read,
                                  QCoreApplication::instance());
  QObject::connect(gNotifier, &QSocketNotifier::activated, gNotifier, [] { OnSignalReadable(); });
  QObject::connect(gNotifier, &QObject::destroyed, [] {
    // The descriptors stay: a handler may be running on another thread now.
    SetSignalAction(SIG_DFL);
    gNotifier = nullptr;
  });
  SetSignalAction(&OnTerminationSignal);
  return true;
}

}  // namespace

bool DisplayAvailable(int argc, char** argv) {
  std::string platforms;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string_view(argv[i]) == "-platform" || std::string_view(argv[i]) == "--platform") {
      platforms = argv[i + 1];
    }
  }
  if (platforms.empty() && EnvSet("QT_QPA_PLATFORM")) platforms = std::getenv("QT_QPA_PLATFORM");
  if (platforms.empty()) return X11DisplayReachable() || EnvSet("WAYLAND_DISPLAY");
  size_t start = 0;
  while (start <= platforms.size()) {
    size_t end = platforms.find(';', start);
    if (end == std::string::npos) end = platforms.size();
    if (PlatformAvailable(std::string_view(platforms).substr(start, end - start))) return true;
    start = end + 1;
  }
  return false;
}

void ReportNoDisplay() {
  std::fputs("flickerbox: no display to open windows on (set DISPLAY, or QT_QPA_PLATFORM=offscreen)\n",
             stderr);
}

void SetTerminationHandler(std::function<void()> handler) {
  if (!QCoreApplication::instance()) return;
  gTerminationHandler = std::move(handler);
  if (!gNotifier) InstallSignalHandlers();
}
