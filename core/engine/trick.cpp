#include "engine/trick.h"

namespace mirtal {

int current_winner(const uint8_t cards[4], int leader, int count, int trump) {
  int winner = leader;
  int best = cards[leader];
  for (int i = 1; i < count; ++i) {
    const int seat = (leader + i) & 3;
    const int card = cards[seat];
    // The best card is always of the led suit or a trump, so a card of another suit
    // wins only by being the first trump.
    const bool beats =
        suit_of(card) == suit_of(best)
            ? (suit_of(card) == trump ? kTrumpStrength[rank_of(card)] > kTrumpStrength[rank_of(best)]
                                      : rank_of(card) > rank_of(best))
            : suit_of(card) == trump;
    if (beats) {
      winner = seat;
      best = card;
    }
  }
  return winner;
}

int trick_winner(const uint8_t cards[4], int leader, int trump) {
  return current_winner(cards, leader, 4, trump);
}

TrumpInTrick highest_trump_in_trick(const GameState& s, int suit) {
  TrumpInTrick result{false, 0};
  for (int i = 0; i < s.trick_count; ++i) {
    const uint8_t card = s.trick[(s.trick_leader + i) & 3];
    if (card == kNoCard || suit_of(card) != suit) continue;
    if (!result.found || kTrumpStrength[rank_of(card)] > kTrumpStrength[result.rank])
      result = TrumpInTrick{true, static_cast<uint8_t>(rank_of(card))};
  }
  return result;
}

}  // namespace mirtal
