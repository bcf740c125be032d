#include "search/dd_moves.h"

#include <array>

namespace mirtal {

namespace {

// A suit byte re-indexed by trump strength: bit k for the trump of strength k.
constexpr std::array<uint8_t, 256> kByTrumpStrength = [] {
  std::array<uint8_t, 256> table{};
  for (int byte = 0; byte < 256; ++byte)
    for (int rank = 0; rank < 8; ++rank)
      if ((byte >> rank) & 1) table[byte] |= static_cast<uint8_t>(1u << kTrumpStrength[rank]);
  return table;
}();

// Trump points by trump strength, weakest first.
constexpr std::array<uint8_t, 8> kTrumpPointsByStrength = [] {
  std::array<uint8_t, 8> table{};
  for (int rank = 0; rank < 8; ++rank) table[kTrumpStrength[rank]] = kTrumpPoints[rank];
  return table;
}();

// The mover's lower card of each equivalent neighbouring pair, as bits of `legal` (one suit,
// bits in strength order), given the other cards of the suit still in play and the points.
unsigned redundant_in_suit(unsigned legal, unsigned others, const uint8_t points[8]) {
  unsigned redundant = 0;
  int low = std::countr_zero(legal);
  for (unsigned rest = legal & (legal - 1); rest; rest &= rest - 1) {
    const int high = std::countr_zero(rest);
    const unsigned between = ((1u << high) - 1) & ~((2u << low) - 1);
    if (points[low] == points[high] && !(others & between)) redundant |= 1u << low;
    low = high;
  }
  return redundant;
}

// Rank positions of a strength-indexed trump byte.
unsigned trump_ranks(unsigned by_strength) {
  unsigned ranks = 0;
  for (int rank = 0; rank < 8; ++rank)
    if ((by_strength >> kTrumpStrength[rank]) & 1) ranks |= 1u << rank;
  return ranks;
}

CardSet trick_cards(const GameState& s) {
  CardSet set = 0;
  for (uint8_t card : s.trick)
    if (card != kNoCard) set |= card_bit(card);
  return set;
}

}  // namespace

CardSet reduce_equivalent_cards(const GameState& s, CardSet legal) {
  const CardSet others = ~(s.hands[s.current_player] | s.played) | trick_cards(s);
  const int trump = s.contract.trump;
  CardSet reduced = legal;
  for (int suit = 0; suit < 4; ++suit) {
    const unsigned mine = suit_byte(legal, suit);
    if (card_count(mine) < 2) continue;
    const unsigned theirs = suit_byte(others, suit);
    const unsigned redundant =
        suit == trump ? trump_ranks(redundant_in_suit(kByTrumpStrength[mine],
                                                      kByTrumpStrength[theirs],
                                                      kTrumpPointsByStrength.data()))
                      : redundant_in_suit(mine, theirs, kPlainPoints);
    reduced &= ~(CardSet{redundant} << suit_shift(suit));
  }
  return reduced;
}

DdMoveList dd_order_moves(const GameState& s, CardSet moves, int table_card,
                          uint16_t killer_slot, const int32_t history_row[kNumCards]) {
  DdMoveList list{};
  const auto place = [&](int card) {
    if (card < kNumCards && contains(moves, card)) {
      list.cards[list.count++] = static_cast<uint8_t>(card);
      moves &= ~card_bit(card);
    }
  };
  place(table_card);
  place(killer_slot & 0xFF);
  place(killer_slot >> 8);

  const int trump = s.contract.trump;
  const bool leading = s.trick_count == 0;
  const int led = leading ? -1 : suit_of(s.trick[s.trick_leader]);
  int32_t scores[8];
  const int first = list.count;
  for (; moves; moves &= moves - 1) {
    const int card = lowest_card(moves);
    const int suit = suit_of(card);
    int32_t score;
    if (leading) {
      score = suit == trump ? kTrumpStrength[rank_of(card)] + 100 : kPlainPoints[rank_of(card)];
    } else {
      const int points = card_points(card, trump);
      score = suit == trump || suit == led ? points + 50 : -points;
    }
    score += history_row[card];
    // Insertion keeps equal scores in ascending card order.
    int i = list.count++;
    for (; i > first && scores[i - 1] < score; --i) {
      scores[i] = scores[i - 1];
      list.cards[i] = list.cards[i - 1];
    }
    scores[i] = score;
    list.cards[i] = static_cast<uint8_t>(card);
  }
  return list;
}

}  // namespace mirtal
