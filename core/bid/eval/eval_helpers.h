// Hand evaluation shared by the rule-based bidders.
#pragma once

#include <cstdint>

#include "engine/card.h"
#include "engine/game.h"

namespace mirtal {

// Evaluation weight of a trump by rank position (not its card points).
inline constexpr uint8_t kTrumpWeights[8] = {0, 0, 6, 8, 1, 1, 3, 4};

uint16_t trump_score(CardSet hand, int trump);

struct SuitProfile {
  uint8_t trump_count;
  uint16_t score;
  bool holds_jack;
  bool holds_nine;
};

SuitProfile suit_profile(CardSet hand, int trump);

struct BestSuit {
  uint8_t suit;
  uint16_t score;
};

// The suit with the highest trump_score, the lowest suit winning ties; `excluded` is skipped
// (pass -1 to consider all four).
BestSuit best_trump_suit(CardSet hand, int excluded);

// The suit holds its J, 9, 10 or A, or at least three cards.
bool biddable_trump(CardSet hand, int suit);

// Legal actions as the bidders see them: legal bids, legal cards, or none when Done.
uint64_t legal_set(const GameState& state);

// Action code of a bid of value code v (8..16) in suit s.
constexpr int bid_action(int value_code, int suit) { return (value_code - 8) * 4 + suit + 1; }

// The candidate when legal, else pass.
constexpr int if_legal(uint64_t legal, int action) { return (legal >> action) & 1 ? action : 0; }

}  // namespace mirtal
