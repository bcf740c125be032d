// Who wins a trick, and the strongest trump lying in the current one.
#pragma once

#include <array>
#include <cstdint>

#include "engine/state.h"

namespace mirtal {

// Rank position of the strongest trump in a suit byte (by trump order); 0 for an empty byte.
inline constexpr auto kBestTrumpRank = [] {
  std::array<uint8_t, 256> table{};
  for (int byte = 1; byte < 256; ++byte)
    for (int rank = 0; rank < 8; ++rank)
      if ((byte >> rank & 1) && kTrumpStrength[rank] >= kTrumpStrength[table[byte]])
        table[byte] = rank;
  return table;
}();

// Cards of the current trick (`trick_count` cards from the leader) as a set.
inline CardSet trick_cards(const GameState& s) {
  CardSet set = 0;
  for (int i = 0; i < s.trick_count; ++i) set |= card_bit(s.trick[(s.trick_leader + i) & 3]);
  return set;
}

// The card that wins among `cards`, led in suit `led`: the strongest trump, else the
// highest card of the led suit.
inline int winning_card(CardSet cards, int led, int trump) {
  const unsigned trumps = suit_byte(cards, trump);
  if (trumps) return make_card(trump, kBestTrumpRank[trumps]);
  return make_card(led, 7 - std::countl_zero(static_cast<uint8_t>(suit_byte(cards, led))));
}

// Cards that would take a trick from `card`, its winning card: the higher trumps for a
// trump, else the higher cards of its suit and every trump. The trump seven lies in the set
// exactly when the winning card is not a trump.
constexpr CardSet cards_beating(int card, int trump) {
  if (suit_of(card) == trump) return CardSet{kHigherTrumps[rank_of(card)]} << suit_shift(trump);
  return (suit_mask(suit_of(card)) & ~((card_bit(card) << 1) - 1)) | suit_mask(trump);
}

// cards_beating by trump and card, for loops that follow the trick's winning card.
inline constexpr auto kCardsBeating = [] {
  std::array<std::array<CardSet, kNumCards>, 4> table{};
  for (int trump = 0; trump < 4; ++trump)
    for (int card = 0; card < kNumCards; ++card) table[trump][card] = cards_beating(card, trump);
  return table;
}();

// Whether `hand`, still to play to a trick led in `led`, can take it from `card`, the card
// winning it: a seat holding the led suit must follow, so only a card of that suit can win.
constexpr bool can_beat(CardSet hand, int card, int led, int trump) {
  const CardSet playable = hand & suit_mask(led) ? suit_mask(led) : ~CardSet{0};
  return (hand & playable & kCardsBeating[trump][card]) != 0;
}

// The seat, from `from` on in playing order, whose card in the trick (cards indexed by
// seat) is `card`; the card must lie there.
inline int seat_of_card(const uint8_t cards[4], int from, int card) {
  int seat = from;
  while (cards[seat] != card) seat = next_seat(seat);
  return seat;
}

// Seat holding the winning card of a complete trick (cards indexed by seat).
int trick_winner(const uint8_t cards[4], int leader, int trump);

// Seat currently winning the first `count` cards of a trick from `leader`.
int current_winner(const uint8_t cards[4], int leader, int count, int trump);

struct TrumpInTrick {
  bool found;
  uint8_t rank;  // rank position of the strongest card of the suit, by trump order
};

// Strongest card of `suit` by the trump-strength order among the current trick's cards.
inline TrumpInTrick highest_trump_in_trick(const GameState& s, int suit) {
  const unsigned byte = suit_byte(trick_cards(s), suit);
  return TrumpInTrick{byte != 0, kBestTrumpRank[byte]};
}

}  // namespace mirtal
