#include "elements/logic/random.h"

#include <atomic>

#include "engine/convert.h"

namespace {
std::atomic<uint32_t> gRandomState{kRandomSeed};
}  // namespace

uint32_t DrawSharedRandom() {
  uint32_t state = gRandomState.load(std::memory_order_relaxed);
  // Retried until no other thread advanced the state in between, so that
  // every draw owns exactly one step of the sequence.
  while (!gRandomState.compare_exchange_weak(state, NextRandomState(state),
                                             std::memory_order_relaxed)) {
  }
  return NextRandomState(state);
}

uint32_t PeekSharedRandom() { return gRandomState.load(std::memory_order_relaxed); }

void SeedSharedRandom(uint32_t state) { gRandomState.store(state, std::memory_order_relaxed); }

void TQVRandom::Generate(TData& v) {
  const long double r = RandomFraction(DrawSharedRandom());
  const long double min = Min;
  const long double x = min + r * (static_cast<long double>(Max) - min + 1.0L) - 0.5L;
  Last = static_cast<double>(x);
  ForwardInteger(v, OnRandom, RoundHalfEven(Last));
}

void TQVRandom::SetMax(TData& v) { Max = ReadReal(v, MaxPin, 0.0); }

void TQVRandom::Random(TData& v) { MakeInteger(v, RoundHalfEven(Last)); }
