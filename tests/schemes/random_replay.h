#pragma once
// Replays the process's shared random generator from its present state, so a
// scheme test can say which numbers the scheme's random elements are about
// to draw (and so where tiles and pictures must end up). Start it right
// before the scheme draws; every random element takes one step per draw.

#include <cstdint>

#include "elements/logic/random.h"
#include "engine/convert.h"

namespace random_replay {

class Replay {
 public:
  Replay() : state_(PeekSharedRandom()) {}

  // The integer a random element with these limits answers for the next draw.
  int32_t Next(double min, double max) {
    state_ = NextRandomState(state_);
    const long double r = RandomFraction(state_);
    const long double x = min + r * (static_cast<long double>(max) - min + 1.0L) - 0.5L;
    return RoundHalfEven(static_cast<double>(x));
  }

 private:
  uint32_t state_;
};

}  // namespace random_replay
