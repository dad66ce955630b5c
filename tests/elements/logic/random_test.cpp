// The shared generator and the random element.

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "elements/logic/random.h"
#include "tests/elements/logic/logic_fixture.h"

namespace {

using Random = LogicTest;

// The values follow Min + fraction * (Max - Min + 1) - 0.5, where fraction is state / 2^32. The
// first state is 0.79436 of the range: 0.79436 * 101 - 0.5 = 79.73, sent as 80.
TEST_F(Random, FirstDrawsAfterStartAreFixed) {
  // The sequence from the seed, worked out by hand from
  // state := state * 134775813 + 1 (mod 2^32).
  const uint32_t expected[] = {0xcb5b9059u, 0x79ffb5beu, 0xd9a484b7u, 0xf25cf394u};
  uint32_t state = kRandomSeed;
  for (uint32_t e : expected) {
    state = NextRandomState(state);
    EXPECT_EQ(state, e);
  }
  // Drawn by an element with Min 0 and Max 100, the first four are
  // 79.73, 47.63, 85.37, 95.12 before rounding.
  if (PeekSharedRandom() != kRandomSeed) GTEST_SKIP() << "the generator was used in this process";
  TQVRandom random;
  random.Min = 0;
  random.Max = 100;
  std::vector<int32_t> sent;
  for (int i = 0; i < 4; ++i) {
    TData v;
    FireEvent(LinkTo<&TQVRandom::Generate>(&random), v);
    sent.push_back(ToInteger(v));
  }
  EXPECT_EQ(sent, (std::vector<int32_t>{80, 48, 85, 95}));
  // Last keeps the unrounded draw; the pull below returns it rounded and draws nothing new.
  EXPECT_NEAR(random.Last, 95.11981352511793, 1e-12);
  EXPECT_EQ(PullInteger(LinkTo<&TQVRandom::Random>(&random)), 95);
}

TEST_F(Random, ElementsShareOneSequence) {
  TQVRandom a, b;
  a.Min = b.Min = 1;
  a.Max = b.Max = 6;
  EXPECT_EQ(PullInteger(LinkTo<&TQVRandom::Random>(&a)), 0);  // before any draw
  // Read after any earlier test's draws, so the expected sequence may start anywhere.
  uint32_t state = PeekSharedRandom();
  for (TQVRandom* element : {&a, &b, &a}) {
    state = NextRandomState(state);
    // Six values wide and shifted down by a half, so that rounding gives 1 and 6 as large a share
    // as the numbers between them.
    const long double x = 1.0L + RandomFraction(state) * 6.0L - 0.5L;
    TData v;
    FireEvent(LinkTo<&TQVRandom::Generate>(element), v);
    EXPECT_EQ(ToInteger(v), ToInteger(RealValueOf(static_cast<double>(x))));
    EXPECT_GE(ToInteger(v), 1);
    EXPECT_LE(ToInteger(v), 6);
  }
}

TEST_F(Random, SetMaxReadsPinThenIncomingValue) {
  TQVRandom random;
  TData v = TextValue("2.5");
  FireEvent(LinkTo<&TQVRandom::SetMax>(&random), v);
  EXPECT_EQ(random.Max, 2.5);
  Source pin{IntegerValue(7)};
  Connect<&Source::Answer>(random.MaxPin, &pin);
  // The connected pin wins over the incoming value.
  FireEvent(LinkTo<&TQVRandom::SetMax>(&random), v);
  EXPECT_EQ(random.Max, 7.0);
  TData empty;
  random.MaxPin = TLink{};
  // With neither pin nor value, Max becomes 0 instead of keeping the 7.
  FireEvent(LinkTo<&TQVRandom::SetMax>(&random), empty);
  EXPECT_EQ(random.Max, 0.0);
}

TEST(RandomThreads, ConcurrentDrawsAreNeitherLostNorRepeated) {
  constexpr int kPerThread = 20000;
  // Must be read before the second thread starts, or the expected sequence would begin too late.
  const uint32_t start = PeekSharedRandom();
  std::vector<uint32_t> first(kPerThread), second(kPerThread);
  std::thread other([&] {
    for (uint32_t& s : second) s = DrawSharedRandom();
  });
  for (uint32_t& s : first) s = DrawSharedRandom();
  other.join();

  // Together the two threads drew exactly the next 2N states of the one
  // sequence, each once.
  std::vector<uint32_t> all(first);
  all.insert(all.end(), second.begin(), second.end());
  std::vector<uint32_t> sequence;
  uint32_t state = start;
  for (int i = 0; i < 2 * kPerThread; ++i) sequence.push_back(state = NextRandomState(state));
  EXPECT_EQ(PeekSharedRandom(), state);
  // The threads interleave unpredictably, so only the sorted draws can be compared. The generator
  // runs through all 2^32 states before repeating, so a duplicate among these 40000 would mean two
  // draws got the same state.
  std::sort(all.begin(), all.end());
  std::sort(sequence.begin(), sequence.end());
  EXPECT_EQ(all, sequence);
}

}  // namespace
