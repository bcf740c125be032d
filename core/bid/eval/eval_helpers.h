// Hand evaluation shared by the rule-based bidders.
#pragma once

#include <bit>
#include <cstdint>

#include "engine/card.h"
#include "engine/state.h"

namespace mirtal {

// Evaluation weight of a trump by rank position (not its card points).
inline constexpr uint8_t kTrumpWeights[8] = {0, 0, 6, 8, 1, 1, 3, 4};

uint16_t trump_score(CardSet hand, int trump);

// What a hand holds in one suit, read as the trump suit.
struct SuitProfile {
  uint8_t trump_count;  // cards held in the suit
  uint16_t score;       // trump_score with this suit as trump
  bool holds_jack;
  bool holds_nine;
  bool holds_ace, holds_ten, holds_king, holds_queen, holds_king_queen;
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

// Hand patterns the pattern bidders read.

constexpr CardSet kAces = 0x80808080u;  // the ace of every suit

constexpr int suit_count(CardSet hand, int suit) { return std::popcount(suit_byte(hand, suit)); }
constexpr bool holds(CardSet hand, int suit, int rank) {
  return contains(hand, make_card(suit, rank));
}
constexpr bool holds_jack_or_nine(CardSet hand, int suit) {
  return holds(hand, suit, kJack) || holds(hand, suit, kNine);
}
constexpr int ace_count(CardSet hand) { return std::popcount(hand & kAces); }
// Aces of the three suits other than `suit`.
constexpr int side_aces(CardSet hand, int suit) { return ace_count(hand & ~suit_mask(suit)); }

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

// The candidate when legal, else pass.
constexpr int if_legal(uint64_t legal, int action) { return (legal >> action) & 1 ? action : 0; }

}  // namespace mirtal
