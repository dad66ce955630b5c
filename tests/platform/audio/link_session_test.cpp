// A Link session with a second peer of the test's own, a real ableton::Link
// at a known tempo: the session's beat grid, as the program sees it in
// steady_clock time, falls on the peer's beats; the peer's tempo changes
// reach it, and a proposed tempo reaches the peer.
//
// Both peers talk by multicast on the loopback interface of a network
// namespace of the test's own when it may make one (root), so no other
// Link program on the machine or its network takes part; elsewhere on the
// machine's own network, skipped when another session answers there.
#include "platform/audio/link_session.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <ableton/Link.hpp>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "tests/platform/audio/audio_tools.h"

using namespace audio_tools;
using std::chrono::steady_clock;

namespace {

// A namespace of this process's own with only the loopback interface, up.
bool OwnNetwork() {
  if (unshare(CLONE_NEWNET) != 0) return false;
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) return false;
  ifreq request{};
  std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  bool up = ioctl(fd, SIOCGIFFLAGS, &request) == 0;
  request.ifr_flags |= IFF_UP | IFF_RUNNING;
  up = up && ioctl(fd, SIOCSIFFLAGS, &request) == 0;
  close(fd);
  return up;
}

// Whether a datagram sent to a multicast group on the loopback interface
// comes back: without it no two Link peers here can meet.
bool LoopbackMulticastWorks() {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) return false;
  const int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in group{};
  group.sin_family = AF_INET;
  group.sin_port = htons(20818);
  inet_pton(AF_INET, "224.76.78.76", &group.sin_addr);
  sockaddr_in any = group;
  any.sin_addr.s_addr = htonl(INADDR_ANY);
  ip_mreq membership{};
  membership.imr_multiaddr = group.sin_addr;
  inet_pton(AF_INET, "127.0.0.1", &membership.imr_interface);
  const unsigned char loop = 1;
  bool ok = bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any) == 0 &&
            setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership) == 0 &&
            setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &membership.imr_interface,
                       sizeof membership.imr_interface) == 0 &&
            setsockopt(fd, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop) == 0 &&
            sendto(fd, "fb", 2, 0, reinterpret_cast<sockaddr*>(&group), sizeof group) == 2;
  if (ok) {
    pollfd wait{fd, POLLIN, 0};
    char reply[4];
    ok = poll(&wait, 1, 2000) == 1 && recv(fd, reply, sizeof reply, 0) == 2;
  }
  close(fd);
  return ok;
}

double SteadyNow() {
  return std::chrono::duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Where the peer's own timeline puts its beats, in steady_clock seconds:
// the time of its latest beat, its own clock read between two steady ones.
double PeerBeatTime(ableton::Link& peer) {
  const double before = SteadyNow();
  const auto now = peer.clock().micros();
  const double steady = (before + SteadyNow()) / 2;
  const auto state = peer.captureAppSessionState();
  const double beat = std::floor(state.beatAtTime(now, 1.0));
  return steady + std::chrono::duration<double>(state.timeAtBeat(beat, 1.0) - now).count();
}

// How far the session's grid puts the beat from where the peer has it, in
// seconds: the peer's latest beat against the grid's nearest prediction.
double BeatError(const TLinkSession& session, ableton::Link& peer) {
  const TBeatGrid grid = session.Grid();
  const double peerBeat = PeerBeatTime(peer);
  const double period = 60.0 / grid.Bpm;
  const double predicted =
      grid.BeatOrigin + std::round((peerBeat - grid.BeatOrigin) / period) * period;
  return predicted - peerBeat;
}

// The largest beat error over `samples` readings a few milliseconds apart,
// once the grid first fell within `bound` (the peers measure their clocks'
// offset after they meet); negative when it never did.
double SettledBeatError(const TLinkSession& session, ableton::Link& peer, double bound,
                        int samples) {
  if (!WaitUntil([&] { return std::fabs(BeatError(session, peer)) < bound; })) return -1;
  double worst = 0;
  for (int i = 0; i < samples; ++i) {
    worst = std::max(worst, std::fabs(BeatError(session, peer)));
    std::this_thread::sleep_for(std::chrono::milliseconds(7));
  }
  return worst;
}

class LinkSession : public testing::Test {
 protected:
  void SetUp() override {
    Isolated = OwnNetwork();
    if (!LoopbackMulticastWorks()) GTEST_SKIP() << "no multicast on the loopback interface here";
  }
  bool Isolated = false;
};

TEST_F(LinkSession, AloneItKeepsItsOwnTempoAndAGridAroundNow) {
  if (!Isolated) GTEST_SKIP() << "needs a network of its own (root) to be sure to be alone";
  // One at a time: two sessions here would meet.
  EXPECT_DOUBLE_EQ(TLinkSession(std::nan("")).Grid().Bpm, 120);
  EXPECT_DOUBLE_EQ(TLinkSession(1).Grid().Bpm, 20);
  TLinkSession session(90);
  EXPECT_EQ(session.Peers(), 0u);
  const double now = SteadyNow();
  TBeatGrid grid = session.Grid();
  EXPECT_DOUBLE_EQ(grid.Bpm, 90);
  // The latest beat at or before now.
  EXPECT_LE(grid.BeatOrigin, SteadyNow());
  EXPECT_GT(grid.BeatOrigin, now - 60.0 / 90 - 0.001);
  // Beats later, the origin is still on the same grid.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const TBeatGrid later = session.Grid();
  const double beats = (later.BeatOrigin - grid.BeatOrigin) * 90 / 60;
  EXPECT_GE(beats, 1.5);
  EXPECT_NEAR(beats, std::round(beats), 0.001);

  // Out of Link's range or not a number: clamped, or nothing.
  session.ProposeTempo(5);
  EXPECT_DOUBLE_EQ(session.Grid().Bpm, 20);
  session.ProposeTempo(std::nan(""));
  session.ProposeTempo(INFINITY);
  EXPECT_DOUBLE_EQ(session.Grid().Bpm, 20);
  session.ProposeTempo(1e6);
  EXPECT_DOUBLE_EQ(session.Grid().Bpm, 999);
}

TEST_F(LinkSession, FollowsAPeersBeatsAndTempoAndOffersItsOwn) {
  ableton::Link peer(97);
  peer.enable(true);
  std::mutex lock;
  std::vector<std::pair<double, size_t>> changes;
  TLinkSession session(120);
  session.SetChangeCallback([&](double bpm, size_t peers) {
    std::lock_guard hold(lock);
    changes.emplace_back(bpm, peers);
  });
  ASSERT_TRUE(WaitUntil([&] { return session.Peers() == 1 && peer.numPeers() == 1; }))
      << "the two peers did not meet in 20 s";
  if (!Isolated && (session.Peers() != 1 || peer.numPeers() != 1))
    GTEST_SKIP() << "another Link session on this network";
  // Which of the two sessions the peers keep when they meet is Link's
  // choice; the peer's tempo, set once they have met, is the session's
  // (as Link sends it: a whole number of microseconds a beat).
  const auto setPeerTempo = [&](double bpm) {
    auto state = peer.captureAppSessionState();
    state.setTempo(bpm, peer.clock().micros());
    peer.commitAppSessionState(state);
  };
  setPeerTempo(97);
  ASSERT_TRUE(WaitUntil([&] { return std::fabs(session.Grid().Bpm - 97) < 1e-3; }))
      << "the session's tempo is " << session.Grid().Bpm << ", not the peer's 97";

  const double error = SettledBeatError(session, peer, 0.005, 150);
  std::fprintf(stderr, "link: beat error at 97 BPM, the largest of 150 readings: %.3f ms\n",
               error * 1000);
  ASSERT_GE(error, 0) << "the grid never came within 5 ms of the peer's beats";
  EXPECT_LT(error, 0.005);

  // The peer changes its tempo: the grid follows, still on its beats.
  setPeerTempo(133);
  ASSERT_TRUE(WaitUntil([&] { return std::fabs(session.Grid().Bpm - 133) < 1e-3; }))
      << "the session's tempo stayed " << session.Grid().Bpm;
  const double errorAfter = SettledBeatError(session, peer, 0.005, 150);
  std::fprintf(stderr, "link: beat error at 133 BPM: %.3f ms\n", errorAfter * 1000);
  ASSERT_GE(errorAfter, 0);
  EXPECT_LT(errorAfter, 0.005);

  // A tapped tempo offered to the session reaches the peer.
  session.ProposeTempo(111.5);
  EXPECT_TRUE(WaitUntil([&] {
    return std::fabs(peer.captureAppSessionState().tempo() - 111.5) < 1e-3;
  })) << "the peer's tempo stayed "
      << peer.captureAppSessionState().tempo();
  EXPECT_NEAR(session.Grid().Bpm, 111.5, 1e-3);

  // The callback heard the peer arrive and the peer's change.
  session.SetChangeCallback(nullptr);
  std::lock_guard hold(lock);
  bool joined = false, followed = false;
  for (const auto& [bpm, peers] : changes) {
    joined = joined || peers == 1;
    followed = followed || (peers == 1 && std::fabs(bpm - 133) < 1e-3);
  }
  EXPECT_TRUE(joined);
  EXPECT_TRUE(followed);
}

}  // namespace
