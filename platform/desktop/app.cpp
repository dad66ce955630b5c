#include "platform/desktop/app.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QSocketNotifier>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include "platform/process/end_request.h"
#include "platform/process/program_end.h"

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
  // Without waiting: a server whose queue of connections is full (one that
  // hangs, or a check made again and again) answers EAGAIN at once, and is
  // there all the same.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), length) == 0 || errno == EAGAIN;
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

// WAYLAND_DISPLAY names a socket in XDG_RUNTIME_DIR, or is a path of its
// own; unset, libwayland takes "wayland-0". WAYLAND_SOCKET, a connection
// handed over by the compositor that started the program, is taken on
// trust.
bool WaylandDisplayReachable() {
  if (EnvSet("WAYLAND_SOCKET")) return true;
  std::string path = EnvSet("WAYLAND_DISPLAY") ? std::getenv("WAYLAND_DISPLAY") : "wayland-0";
  if (path[0] != '/') {
    if (!EnvSet("XDG_RUNTIME_DIR")) return false;
    path = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/" + path;
  }
  return UnixSocketListens(path);
}

// Qt's Wayland platform plugin is a package of its own (qt6-wayland): where
// it is missing Qt cannot open a Wayland display at all. It is looked for
// where Qt looks for platform plugins.
bool WaylandPluginInstalled() {
  QStringList folders;
  if (EnvSet("QT_QPA_PLATFORM_PLUGIN_PATH"))
    folders << QString::fromLocal8Bit(std::getenv("QT_QPA_PLATFORM_PLUGIN_PATH"));
  if (EnvSet("QT_PLUGIN_PATH")) {
    for (const QString& folder :
         QString::fromLocal8Bit(std::getenv("QT_PLUGIN_PATH")).split(':', Qt::SkipEmptyParts))
      folders << folder + "/platforms";
  }
  folders << QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms";
  for (const QString& folder : folders) {
    if (!QDir(folder).entryList({"libqwayland*.so"}, QDir::Files).isEmpty()) return true;
  }
  return false;
}

bool PlatformAvailable(std::string_view name) {
  name = name.substr(0, name.find(':'));  // "offscreen:fontengine=..." and the like
  if (name == "xcb") return X11DisplayReachable();
  if (name.substr(0, 7) == "wayland") return WaylandDisplayReachable() && WaylandPluginInstalled();
  return name == "offscreen" || name == "minimal" || name == "minimalegl" || name == "linuxfb" ||
         name == "eglfs" || name == "vnc" || name == "vkkhrdisplay";
}

// Termination signals. The handler may only use async-signal-safe calls,
// and it runs on whichever thread the kernel picks: what it touches is
// lock-free atomics, a descriptor that stays open for the whole process
// (closing it while a handler on another thread is about to write would let
// the byte land in whatever file takes the number next) and a semaphore.
static_assert(std::atomic<int64_t>::is_always_lock_free,
              "the signal handler needs lock-free marks");
constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP};
int gSignalRead = -1;               // GUI thread only
std::atomic<int> gSignalWrite{-1};  // read by the handler; set once
// The monotonic millisecond at which a signal started waiting for the GUI
// thread, 0 while none waits; the signal's number beside it.
std::atomic<int64_t> gPendingSince{0};
std::atomic<int> gPendingSignal{0};
// A later signal asked not to wait for the loop any longer.
std::atomic<bool> gHardEndNow{false};
std::atomic<int64_t> gTakeLimitMs{kDefaultSignalTakeLimitMs};
std::atomic<bool> gOrderlyEnd{false};
// The GUI thread's own CPU clock: the take limit is counted in the time
// that thread really ran, so that a machine too busy to run it at all does
// not make a healthy loop look hung.
std::atomic<clockid_t> gGuiCpuClock{CLOCK_MONOTONIC};
sem_t gWatchdogWake;
std::function<void()> gTerminationHandler;  // GUI thread only
QSocketNotifier* gNotifier = nullptr;       // GUI thread only

int64_t ClockMs(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);  // async-signal-safe
  return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

int64_t MonotonicMs() { return ClockMs(CLOCK_MONOTONIC); }

// One signal waits for the loop at a time; those that come meanwhile belong
// to the same end (a terminal's SIGINT to the group and a script's SIGTERM
// arrive together). Only one that comes after the first has waited a while
// - a person pressing Ctrl+C again at a program that does not answer - asks
// for the hard end at once.
extern "C" void OnTerminationSignal(int signal) {
  const int savedErrno = errno;
  RequestProgramEnd(signal);
  const int64_t now = MonotonicMs();
  int64_t none = 0;
  if (gPendingSince.compare_exchange_strong(none, now)) {
    gPendingSignal.store(signal);
    const char byte = 1;
    [[maybe_unused]] ssize_t written = ::write(gSignalWrite.load(), &byte, 1);
  } else if (now - none >= kImpatientSecondSignalMs) {
    gHardEndNow.store(true);
  }
  sem_post(&gWatchdogWake);
  errno = savedErrno;
}

// Ends the process without the GUI thread: the hard-end steps (temporary
// files, the recording) get a few seconds on a thread of their own, as one
// of them may wait on a lock the hung thread holds.
[[noreturn]] void HardEnd(int signal) {
  static const char kLine[] =
      "flickerbox: the program did not answer the signal in time; it ends now\n";
  [[maybe_unused]] ssize_t written = ::write(STDERR_FILENO, kLine, sizeof kLine - 1);
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::thread([done] {
    RunHardEndSteps();
    done->store(true);
  }).detach();
  for (int i = 0; i < 300 && !done->load(); ++i) usleep(10000);
  ::_exit(128 + signal);
}

// Wakes at every signal; while one waits for the GUI thread it looks every
// 50 ms whether the loop has taken it, and ends the process when the loop
// has let it wait longer than the limit: the take limit of the GUI thread's
// own running time (a loop that spins), or kTakeLimitWallFactor times it
// on the wall clock (a loop that waits for ever); the orderly end's limit
// on the wall clock.
void Watchdog() {
  for (;;) {
    while (sem_wait(&gWatchdogWake) != 0) {
    }
    int64_t watched = 0;  // the signal's start the CPU count below belongs to
    int64_t cpuAtStart = 0;
    for (;;) {
      const int64_t since = gPendingSince.load();
      if (since == 0) break;
      const clockid_t cpu = gGuiCpuClock.load();
      if (since != watched) {
        watched = since;
        cpuAtStart = ClockMs(cpu);
      }
      const int64_t take = gTakeLimitMs.load();
      const int64_t waited = MonotonicMs() - since;
      const bool hung = gOrderlyEnd.load() ? waited >= std::max<int64_t>(take, kOrderlyEndLimitMs)
                                           : ClockMs(cpu) - cpuAtStart >= take ||
                                                 waited >= take * kTakeLimitWallFactor;
      if (gHardEndNow.load() || hung) HardEnd(gPendingSignal.load());
      usleep(50000);
    }
  }
}

void DrainSignalBytes() {
  char buffer[64];
  while (::read(gSignalRead, buffer, sizeof buffer) > 0) {
  }
}

void OnSignalReadable() {
  // Drained before the mark is cleared: a signal in between finds the mark
  // still set and joins this one, instead of leaving a mark without a byte
  // that the watchdog would take for a hung loop.
  DrainSignalBytes();
  gHardEndNow.store(false);
  gPendingSince.store(0);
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

// Which of kEndSignals carry our handler (GUI thread only). One that the
// process was started with ignored is left alone: `nohup` ignores SIGHUP
// so that a closed terminal does not end the program, and a shell ignores
// SIGINT in a script's background job so that Ctrl+C meant for the script
// in the foreground does not reach it.
bool gArmed[std::size(kEndSignals)] = {};

bool Ignored(int signal) {
  struct sigaction current {};
  return ::sigaction(signal, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) &&
         current.sa_handler == SIG_IGN;
}

void ArmSignals() {
  struct sigaction action {};
  action.sa_handler = &OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < std::size(kEndSignals); ++i) {
    if (gArmed[i] || Ignored(kEndSignals[i])) continue;
    gArmed[i] = ::sigaction(kEndSignals[i], &action, nullptr) == 0;
  }
}

void DisarmSignals() {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (size_t i = 0; i < std::size(kEndSignals); ++i) {
    if (gArmed[i]) ::sigaction(kEndSignals[i], &action, nullptr);
    gArmed[i] = false;
  }
}

// Once per application. The socket pair and the watchdog are made once per
// process and kept.
bool InstallSignalHandlers() {
  if (gSignalWrite.load() < 0) {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pair) != 0) {
      return false;
    }
    gSignalRead = pair[0];
    gSignalWrite.store(pair[1]);
    sem_init(&gWatchdogWake, 0, 0);
    clockid_t cpu;
    if (pthread_getcpuclockid(pthread_self(), &cpu) == 0) gGuiCpuClock.store(cpu);
    std::thread(&Watchdog).detach();
  }
  // Bytes left by a signal that came as an earlier application went away.
  DrainSignalBytes();
  gHardEndNow.store(false);
  gPendingSince.store(0);
  gNotifier = new QSocketNotifier(gSignalRead, QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(gNotifier, &QSocketNotifier::activated, gNotifier, [] { OnSignalReadable(); });
  QObject::connect(gNotifier, &QObject::destroyed, [] {
    // The descriptors stay: a handler may be running on another thread now.
    DisarmSignals();
    gNotifier = nullptr;
  });
  ArmSignals();
  return true;
}

}  // namespace

namespace {
// What the latest check found Qt will take, for the line that says why it
// failed (the checks and that line come before the application exists, on
// the one thread there is then).
std::string gChosenPlatform;

// The platform Qt will take: the first of the list that is available, ""
// when none is.
std::string ChoosePlatform(int argc, char** argv) {
  std::string platforms;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string_view(argv[i]) == "-platform" || std::string_view(argv[i]) == "--platform") {
      platforms = argv[i + 1];
    }
  }
  if (platforms.empty() && EnvSet("QT_QPA_PLATFORM")) platforms = std::getenv("QT_QPA_PLATFORM");
  if (platforms.empty()) {
    // Qt's own choice: a Wayland session's display first (also where
    // XWayland offers DISPLAY beside it), then X.
    const char* session = std::getenv("XDG_SESSION_TYPE");
    const bool wayland =
        EnvSet("WAYLAND_DISPLAY") || (session && std::string_view(session) == "wayland");
    platforms = wayland ? "wayland;xcb" : "xcb";
  }
  size_t start = 0;
  while (start <= platforms.size()) {
    size_t end = platforms.find(';', start);
    if (end == std::string::npos) end = platforms.size();
    const std::string_view name = std::string_view(platforms).substr(start, end - start);
    if (PlatformAvailable(name)) return std::string(name.substr(0, name.find(':')));
    start = end + 1;
  }
  return "";
}

std::string ChosenPlatform(int argc, char** argv) {
  gChosenPlatform = ChoosePlatform(argc, argv);
  return gChosenPlatform;
}
}  // namespace

bool DisplayAvailable(int argc, char** argv) { return !ChosenPlatform(argc, argv).empty(); }

bool DisplayRefuses(int argc, char** argv) {
  if (ChosenPlatform(argc, argv) != "xcb") return false;
  // A quiet trial connection: Qt's own failure prints several lines and
  // aborts, and libxcb writes the server's reason to stderr itself, so
  // stderr points at /dev/null meanwhile (no other thread runs yet).
  std::fflush(stderr);
  const int saved = ::dup(STDERR_FILENO);
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (saved >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  const bool refused = xcb_connection_has_error(connection) != 0;
  xcb_disconnect(connection);
  if (saved >= 0 && null >= 0) ::dup2(saved, STDERR_FILENO);
  if (null >= 0) ::close(null);
  if (saved >= 0) ::close(saved);
  return refused;
}

void ReportRefusedDisplay() {
  if (gChosenPlatform.rfind("wayland", 0) == 0) {
    std::fputs(
        "flickerbox: the Wayland display refused the connection (check WAYLAND_DISPLAY, "
        "or set QT_QPA_PLATFORM=offscreen)\n",
        stderr);
    return;
  }
  std::fputs(
      "flickerbox: the display refused the connection (check DISPLAY and the access to it, "
      "or set QT_QPA_PLATFORM=offscreen)\n",
      stderr);
}

bool DisplayUsable(int argc, char** argv) {
  if (!DisplayAvailable(argc, argv)) {
    ReportNoDisplay();
    return false;
  }
  if (DisplayRefuses(argc, argv)) {
    ReportRefusedDisplay();
    return false;
  }
  return true;
}

void ReportNoDisplay() {
  if (WaylandDisplayReachable() && !WaylandPluginInstalled()) {
    std::fputs(
        "flickerbox: the Wayland display needs Qt's Wayland plugin: install qt6-wayland "
        "(or set QT_QPA_PLATFORM=xcb where XWayland runs)\n",
        stderr);
    return;
  }
  std::fputs(
      "flickerbox: no display to open windows on (set DISPLAY or WAYLAND_DISPLAY, "
      "or QT_QPA_PLATFORM=offscreen)\n",
      stderr);
}

void SetTerminationHandler(std::function<void()> handler) {
  if (!QCoreApplication::instance()) return;
  gTerminationHandler = std::move(handler);
  if (!gNotifier) InstallSignalHandlers();
}

void SetSignalTakeLimit(int64_t milliseconds) { gTakeLimitMs.store(milliseconds); }

const std::vector<int>& TerminationSignals() {
  static const std::vector<int> ending(std::begin(kEndSignals), std::end(kEndSignals));
  return ending;
}

void TakeTerminationSignal() {
  if (gNotifier && gPendingSince.load() != 0) OnSignalReadable();
}

void MarkOrderlyEnd(bool underWay) { gOrderlyEnd.store(underWay); }
