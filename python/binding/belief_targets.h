// The targets the belief network is trained on, shared by _mirtal._belief_sample and VecEnv.
#pragma once

#include <cstdint>

#include "belief/card_beliefs.h"
#include "engine/state.h"

namespace mirtal::py {

// Per card: the class of its holder (0 next seat, 1 partner, 2 previous; -1 for a card the
// observer sees) in holders[card], and the classes its beliefs leave possible (all three
// without beliefs) in allowed[card * 3 + class].
inline void belief_targets(const GameState& state, int observer, const CardBeliefs* beliefs,
                           int8_t holders[32], uint8_t allowed[32 * 3]) {
  CardSet known = state.hands[observer] | state.played;
  for (int seat = 0; seat < 4; ++seat)
    if (state.trick[seat] != kNoCard) known |= card_bit(state.trick[seat]);
  for (int card = 0; card < 32; ++card) {
    holders[card] = -1;
    for (int k = 0; k < 3; ++k) {
      const int seat = (observer + 1 + k) & 3;
      const bool hidden = !contains(known, card);
      if (hidden && contains(state.hands[seat], card)) holders[card] = static_cast<int8_t>(k);
      allowed[card * 3 + k] = hidden && (!beliefs || beliefs->weights[seat][card] > 0.0f);
    }
  }
}

}  // namespace mirtal::py
