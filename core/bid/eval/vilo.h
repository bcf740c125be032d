// The vilo bidder, and the hand patterns it reads that the other pattern bidders share.
#pragma once

#include <bit>
#include <cstdint>

#include "engine/card.h"
#include "engine/game.h"

namespace mirtal {

constexpr CardSet kAces = 0x80808080u;

constexpr int suit_count(CardSet hand, int suit) { return std::popcount(suit_byte(hand, suit)); }
constexpr bool holds(CardSet hand, int suit, int rank) { return contains(hand, make_card(suit, rank)); }
constexpr bool holds_jack_or_nine(CardSet hand, int suit) {
  return holds(hand, suit, kJack) || holds(hand, suit, kNine);
}
constexpr int ace_count(CardSet hand) { return std::popcount(hand & kAces); }
// Aces of the three suits other than `suit`.
constexpr int side_aces(CardSet hand, int suit) { return ace_count(hand & ~suit_mask(suit)); }

// What a hand holds in one suit, as the pattern bidders read it.
struct SuitHolding {
  uint32_t count;
  uint16_t score;  // trump_score with this suit as trump
  bool jack, nine, ace, ten, king, queen, king_queen;
};

SuitHolding suit_holding(CardSet hand, int suit);

// 0 for the first speaker after the dealer, up to 3 for the dealer.
constexpr int speaking_position(int dealer, int seat) { return (seat - dealer - 1) & 3; }

// Losers of the three suits other than `trump`: none in a void or under the ace; otherwise one,
// and a second in a suit of three or more cards with neither ace nor ten.
int side_losers(CardSet hand, int trump);

// The coinche patterns against a contract in `suit`: its J and 9; four of its cards with an ace
// outside (only when `length_counts`); none of its cards with three aces.
bool coinche_pattern(CardSet hand, int suit, bool length_counts);

// The suit among `suits` (bit s for suit s) with the most cards, ties to the higher
// trump_score, then to the lower suit index.
int longest_suit(CardSet hand, unsigned suits);

// Action code of vilo's bid for the seat to move (0 pass, a bid up to 130, or coinche).
int vilo_bid(const GameState& state);

}  // namespace mirtal
