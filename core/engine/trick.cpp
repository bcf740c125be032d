/*
 * Finds a trick's winning seat from the set of cards played; `count` must be at least 1, since the
 * leader's card gives the led suit.
 */
#include "engine/trick.h"

namespace mirtal {

int current_winner(const uint8_t cards[4], int leader, int count, int trump) {
  CardSet set = 0;
  for (int i = 0; i < count; ++i) set |= card_bit(cards[(leader + i) & 3]);
  return seat_of_card(cards, leader, winning_card(set, suit_of(cards[leader]), trump));
}

int trick_winner(const uint8_t cards[4], int leader, int trump) {
  return current_winner(cards, leader, 4, trump);
}

}  // namespace mirtal
