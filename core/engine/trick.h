// Who wins a trick, and the strongest trump lying in the current one.
#pragma once

#include <cstdint>

#include "engine/game.h"

namespace mirtal {

// Seat holding the winning card of a complete trick (cards indexed by seat).
int trick_winner(const uint8_t cards[4], int leader, int trump);

// Seat currently winning the first `count` cards of a trick from `leader`.
int current_winner(const uint8_t cards[4], int leader, int count, int trump);

struct TrumpInTrick {
  bool found;
  uint8_t rank;  // rank position of the strongest card of the suit, by trump order
};

// Strongest card of `suit` by the trump-strength order among the current trick's cards.
TrumpInTrick highest_trump_in_trick(const GameState& state, int suit);

}  // namespace mirtal
