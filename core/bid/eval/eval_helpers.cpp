#include "bid/eval/eval_helpers.h"

#include "engine/history.h"

namespace mirtal {

uint16_t trump_score(CardSet hand, int trump) {
  const unsigned trumps = suit_byte(hand, trump);
  int score = 0;
  for (int rank = 0; rank < 8; ++rank)
    if (trumps >> rank & 1) score += kTrumpWeights[rank];
  const int length = std::popcount(trumps);
  if (length >= 3) score += 2 * length - 4;
  for (int suit = 0; suit < 4; ++suit) {
    if (suit == trump) continue;
    const unsigned side = suit_byte(hand, suit);
    if (side >> kAce & 1) score += 3;
    const int count = std::popcount(side);
    if (count == 1) score += 1;
    if (count == 0) score += 3;
  }
  return static_cast<uint16_t>(score);
}

SuitProfile suit_profile(CardSet hand, int trump) {
  const unsigned trumps = suit_byte(hand, trump);
  return SuitProfile{static_cast<uint8_t>(std::popcount(trumps)), trump_score(hand, trump),
                     (trumps >> kJack & 1) != 0, (trumps >> kNine & 1) != 0};
}

bool biddable_trump(CardSet hand, int suit) {
  const unsigned cards = suit_byte(hand, suit);
  constexpr unsigned kStrong = 1u << kJack | 1u << kNine | 1u << kTen | 1u << kAce;
  return (cards & kStrong) != 0 || std::popcount(cards) >= 3;
}

uint64_t legal_set(const GameState& state) { return legal_action_set(state); }

}  // namespace mirtal
