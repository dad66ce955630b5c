// A file system whose reads stop answering, as a network share that went
// away does: a FUSE file system (the kernel's protocol spoken directly,
// no library) holding one read-only file, a copy of FILE, at
// MOUNTPOINT/<FILE's name>.
//
//   stalling_fs MOUNTPOINT FILE [ANSWERED_BYTES [ANSWERED_TAIL]]
//
// Reads of the first ANSWERED_BYTES bytes (all of them when not given) and
// of the last ANSWERED_TAIL bytes (none when not given: a reader that
// looks at the end of the file first can still open it) are answered; a
// read of the bytes between is held, unanswered. SIGUSR1 holds everything
// from then on (looking the file up, its attributes, opening and reading
// it); SIGUSR2 answers what is held and holds nothing more. SIGTERM,
// SIGINT, SIGHUP, or the end of the process that started it: the mount is
// taken away and whatever is held fails. Prints "ready" once mounted and
// "held" for each request it holds.
// Needs root (mount(2)) and /dev/fuse; exits 77 without them.

#include <fcntl.h>
#include <linux/fuse.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr uint64_t kFileNode = 2;
constexpr uint32_t kMaxWrite = 128 * 1024;

int gFuse = -1;
std::string gName;
std::vector<char> gBytes;
uint64_t gAnswered = UINT64_MAX;
uint64_t gTail = 0;
bool gHoldAll = false;
std::vector<std::vector<char>> gHeld;  // whole requests, answered on SIGUSR2

void Reply(uint64_t unique, int error, const void* data, size_t size) {
  fuse_out_header out{};
  out.len = uint32_t(sizeof out + (error ? 0 : size));
  out.error = -error;
  out.unique = unique;
  std::vector<char> all(sizeof out + (error ? 0 : size));
  std::memcpy(all.data(), &out, sizeof out);
  if (!error && size) std::memcpy(all.data() + sizeof out, data, size);
  // ENOENT: the request was interrupted meanwhile; nothing to do.
  (void)!write(gFuse, all.data(), all.size());
}

fuse_attr Attributes(uint64_t node) {
  fuse_attr a{};
  a.ino = node;
  a.nlink = 1;
  a.uid = getuid();
  a.gid = getgid();
  a.blksize = 4096;
  if (node == FUSE_ROOT_ID) {
    a.mode = S_IFDIR | 0755;
    a.nlink = 2;
  } else {
    a.mode = S_IFREG | 0444;
    a.size = gBytes.size();
    a.blocks = (gBytes.size() + 511) / 512;
  }
  return a;
}

// Answers one request; false when it is to be held instead.
bool Answer(const std::vector<char>& request, bool releasing) {
  fuse_in_header in{};
  std::memcpy(&in, request.data(), sizeof in);
  const char* body = request.data() + sizeof in;
  const bool aboutTheFile =
      in.nodeid == kFileNode || (in.opcode == FUSE_LOOKUP && in.nodeid == FUSE_ROOT_ID);
  if (!releasing && gHoldAll && aboutTheFile && in.opcode != FUSE_FORGET &&
      in.opcode != FUSE_RELEASE && in.opcode != FUSE_FLUSH) {
    return false;
  }
  switch (in.opcode) {
    case FUSE_INIT: {
      fuse_init_in init{};
      std::memcpy(&init, body, std::min(sizeof init, request.size() - sizeof in));
      fuse_init_out out{};
      out.major = FUSE_KERNEL_VERSION;
      out.minor = std::min<uint32_t>(init.minor, FUSE_KERNEL_MINOR_VERSION);
      out.max_readahead = init.max_readahead;
      out.max_write = kMaxWrite;
      out.max_background = 16;
      out.congestion_threshold = 12;
      Reply(in.unique, 0, &out, sizeof out);
      return true;
    }
    case FUSE_LOOKUP: {
      if (in.nodeid != FUSE_ROOT_ID || gName != body) {
        Reply(in.unique, ENOENT, nullptr, 0);
        return true;
      }
      fuse_entry_out out{};
      out.nodeid = kFileNode;
      out.attr = Attributes(kFileNode);  // nothing cached: every look asks
      Reply(in.unique, 0, &out, sizeof out);
      return true;
    }
    case FUSE_GETATTR: {
      fuse_attr_out out{};
      out.attr = Attributes(in.nodeid);
      Reply(in.unique, 0, &out, sizeof out);
      return true;
    }
    case FUSE_OPEN:
    case FUSE_OPENDIR: {
      fuse_open_out out{};
      // Every read comes here, none is served from the page cache.
      if (in.opcode == FUSE_OPEN) out.open_flags = FOPEN_DIRECT_IO;
      Reply(in.unique, 0, &out, sizeof out);
      return true;
    }
    case FUSE_READ: {
      fuse_read_in read{};
      std::memcpy(&read, body, sizeof read);
      const uint64_t tailFrom = gBytes.size() - std::min<uint64_t>(gTail, gBytes.size());
      if (!releasing && read.offset + read.size > gAnswered && read.offset < tailFrom) {
        return false;
      }
      const uint64_t from = std::min<uint64_t>(read.offset, gBytes.size());
      const uint64_t to = std::min<uint64_t>(from + read.size, gBytes.size());
      Reply(in.unique, 0, gBytes.data() + from, size_t(to - from));
      return true;
    }
    case FUSE_READDIR: Reply(in.unique, 0, nullptr, 0); return true;
    case FUSE_STATFS: {
      fuse_statfs_out out{};
      out.st.bsize = 4096;
      out.st.namelen = 255;
      Reply(in.unique, 0, &out, sizeof out);
      return true;
    }
    case FUSE_RELEASE:
    case FUSE_RELEASEDIR:
    case FUSE_FLUSH: Reply(in.unique, 0, nullptr, 0); return true;
    case FUSE_FORGET:
    case FUSE_BATCH_FORGET:
    case FUSE_INTERRUPT:  // a share that stopped does not answer that either
      return true;
    default: Reply(in.unique, ENOSYS, nullptr, 0); return true;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: stalling_fs MOUNTPOINT FILE [ANSWERED_BYTES [ANSWERED_TAIL]]\n");
    return 2;
  }
  const std::string mountPoint = argv[1];
  const std::string file = argv[2];
  if (argc > 3) gAnswered = std::stoull(argv[3]);
  if (argc > 4) gTail = std::stoull(argv[4]);
  {
    // In one piece: a file of tens of megabytes character by character
    // takes a sanitized build many seconds.
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (in) {
      gBytes.resize(size_t(in.tellg()));
      in.seekg(0);
      in.read(gBytes.data(), std::streamsize(gBytes.size()));
    }
    if (!in) {
      std::fprintf(stderr, "stalling_fs: cannot read %s\n", file.c_str());
      return 2;
    }
  }
  gName = file.substr(file.find_last_of('/') + 1);

  prctl(PR_SET_PDEATHSIG, SIGTERM);
  // The process that reads our lines may be gone (killed by its watchdog):
  // a line written then must not end us before the mount is taken away.
  signal(SIGPIPE, SIG_IGN);
  sigset_t signals;
  sigemptyset(&signals);
  for (int s : {SIGUSR1, SIGUSR2, SIGTERM, SIGINT, SIGHUP}) sigaddset(&signals, s);
  sigprocmask(SIG_BLOCK, &signals, nullptr);
  const int signalFd = signalfd(-1, &signals, SFD_CLOEXEC);

  gFuse = open("/dev/fuse", O_RDWR | O_CLOEXEC);
  if (gFuse < 0) {
    std::fprintf(stderr, "stalling_fs: no /dev/fuse: %s\n", std::strerror(errno));
    return 77;
  }
  const std::string options = "fd=" + std::to_string(gFuse) +
                              ",rootmode=40000,user_id=" + std::to_string(getuid()) +
                              ",group_id=" + std::to_string(getgid()) + ",allow_other";
  if (mount("stalling_fs", mountPoint.c_str(), "fuse.stalling_fs", MS_NOSUID | MS_NODEV | MS_RDONLY,
            options.c_str()) != 0) {
    std::fprintf(stderr, "stalling_fs: cannot mount %s: %s\n", mountPoint.c_str(),
                 std::strerror(errno));
    return 77;
  }
  std::printf("ready\n");
  std::fflush(stdout);

  std::vector<char> buffer(kMaxWrite + 64 * 1024);
  for (;;) {
    pollfd fds[2] = {{gFuse, POLLIN, 0}, {signalFd, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[1].revents & POLLIN) {
      signalfd_siginfo info{};
      if (read(signalFd, &info, sizeof info) != ssize_t(sizeof info)) continue;
      if (info.ssi_signo == SIGUSR1) {
        gHoldAll = true;
      } else if (info.ssi_signo == SIGUSR2) {
        gHoldAll = false;
        gAnswered = UINT64_MAX;
        for (const std::vector<char>& request : gHeld) Answer(request, true);
        gHeld.clear();
      } else {
        break;
      }
    }
    if (fds[0].revents & (POLLERR | POLLHUP)) break;
    if (fds[0].revents & POLLIN) {
      const ssize_t got = read(gFuse, buffer.data(), buffer.size());
      if (got < 0) {
        if (errno == EINTR || errno == EAGAIN || errno == ENOENT) continue;
        break;  // ENODEV: unmounted
      }
      if (size_t(got) < sizeof(fuse_in_header)) continue;
      std::vector<char> request(buffer.begin(), buffer.begin() + got);
      if (!Answer(request, false)) {
        gHeld.push_back(std::move(request));
        std::printf("held\n");
        std::fflush(stdout);
      }
    }
  }
  umount2(mountPoint.c_str(), MNT_DETACH);
  close(gFuse);  // what is still held fails now
  return 0;
}
