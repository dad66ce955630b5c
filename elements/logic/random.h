#pragma once
// TQVRandom and the one pseudo-random generator the whole process shares.
//
// The generator is a 32-bit linear congruential sequence that starts at
// kRandomSeed when the process starts and is never reseeded by the schemes,
// so every run draws the same numbers. Each draw is one atomic
// read-modify-write of the shared state, so draws from several threads at once are neither lost nor
// repeated; only their interleaving depends on timing.

#include <cstdint>

#include "engine/element.h"
#include "engine/link.h"

constexpr uint32_t kRandomSeed = 0x12345678u;
constexpr uint32_t kRandomMultiplier = 134775813u;  // 0x08088405

// The state that follows `state` (unsigned arithmetic, wrapping).
constexpr uint32_t NextRandomState(uint32_t state) { return state * kRandomMultiplier + 1u; }

// Advances the shared state by one step and answers the new state. Safe
// from any thread.
uint32_t DrawSharedRandom();
// The shared state as it is now (the next draw answers its successor).
uint32_t PeekSharedRandom();
// Puts the shared state at `state`, so that a run can be replayed from a
// chosen start (the program's --seed); nothing else in the program calls it.
void SeedSharedRandom(uint32_t state);

// The draw `state` as a real in [0, 1).
inline long double RandomFraction(uint32_t state) {
  return static_cast<long double>(state) / 4294967296.0L;
}

class TQVRandom : public TElement {
 public:
  // The last draw before rounding.
  double Last = 0.0;
  double Min = 0.0;
  double Max = 0.0;
  // Read by SetMax.
  TLink MaxPin;
  TLink OnRandom;

  // Draws x = Min + r * (Max - Min + 1) - 0.5 (extended precision, kept as
  // Last) and forwards x rounded half to even through OnRandom. With integer
  // limits each integer from Min to Max is about equally likely.
  void Generate(TData& v);
  // Max := the Max pin's answer, else the incoming value, else 0.
  void SetMax(TData& v);
  // Data output: Last rounded half to even (0 before the first draw).
  void Random(TData& v);
};
