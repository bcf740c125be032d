// Who holds which unseen card, from the point of view of one observing seat.
#pragma once

#include <cstdint>

namespace mirtal {

// Unnormalised weights [seat][card]: 0 impossible, larger more likely, never negative. A weight
// that reaches 0 stays 0 (inferences only multiply); consumers normalise what they read.
struct CardBeliefs {
  float weights[4][32];
  uint8_t observer;
};

}  // namespace mirtal
