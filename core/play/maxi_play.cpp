#include "play/maxi_play.h"

#include "engine/play.h"
#include "play/heuristic_play.h"

namespace mirtal {

namespace {

// The longest plain suit, or 0 without plain cards; on equal length the earlier suit,
// unless `prefer_ace` and only the later one holds its ace.
CardSet longest_plain_suit(CardSet hand, int trump, bool prefer_ace) {
  CardSet longest = 0;
  bool longest_has_ace = false;
  for (int suit = 0; suit < 4; ++suit) {
    const CardSet cards = hand & suit_mask(suit);
    if (suit == trump) continue;
    const int count = card_count(cards), best = card_count(longest);
    const bool ace = contains(cards, make_card(suit, kAce));
    if (count > best || (prefer_ace && count == best && ace && !longest_has_ace)) {
      longest = cards;
      longest_has_ace = ace;
    }
  }
  return longest;
}

int declarer_lead(const GameState& s, CardSet hand, int trump) {
  const int seat = s.current_player;
  const int value = s.contract.value;
  const CardSet trumps = trump_cards(hand, trump);
  if (trumps) {
    const int king = make_card(trump, kKing), queen = make_card(trump, kQueen);
    // King and queen together: the parity of the trump length tells the partner.
    if (contains(trumps, king) && contains(trumps, queen))
      return card_count(trumps) % 2 == 0 ? king : queen;
    const CardSet opponents = s.hands[next_seat(seat)] | s.hands[(seat + 3) & 3];
    if (trump_cards(opponents, trump)) {
      if (value >= 11) {
        const int top = highest_trump(trumps, trump);
        return is_master(s, seat, top) ? top : lowest_trump(trumps, trump);
      }
      // Holding the jack: the lowest trump, which is the jack itself when it is alone.
      if (contains(trumps, make_card(trump, kJack))) return lowest_trump(trumps, trump);
      const CardSet small = trumps & (card_bit(make_card(trump, kSeven)) |
                                      card_bit(make_card(trump, kEight)) | card_bit(queen));
      return small ? lowest_trump(small, trump) : lead_short_suit(hand, trump);
    }
  }
  if (value >= 12) {
    const int master = lead_master(s, seat);
    if (master != kNoCard) return master;
  }
  return lead_long_suit(hand, trump);
}

int defender_lead(const GameState& s, CardSet hand, int trump) {
  const int trump_count = card_count(trump_cards(hand, trump));
  if (trump_count == 1 || trump_count == 2) {
    for (int suit = 0; suit < 4; ++suit) {
      const CardSet cards = hand & suit_mask(suit);
      if (suit == trump || card_count(cards) != 1) continue;
      const int rank = rank_of(lowest_card(cards));
      if (rank != kTen && rank != kAce) return lowest_card(cards);
    }
  } else if (trump_count >= 3) {
    // The highest card of the longest suit is its ace whenever the ace is held.
    const CardSet longest = longest_plain_suit(hand, trump, true);
    if (longest) return highest_card(longest);
  }
  if (s.contract.value <= 10 && trump_count == 1) {
    bool long_plain = false;
    for (int suit = 0; suit < 4; ++suit)
      long_plain |= suit != trump && card_count(hand & suit_mask(suit)) >= 2;
    if (!long_plain) return lowest_card(trump_cards(hand, trump));
  }
  const int master = lead_master(s, s.current_player);
  return master != kNoCard ? master : lead_short_suit(hand, trump);
}

}  // namespace

int lead_long_suit(CardSet hand, int trump) {
  for (int suit = 0; suit < 4; ++suit) {
    if (suit == trump) continue;
    const int queen = make_card(suit, kQueen);
    if (contains(hand, make_card(suit, kAce)) && contains(hand, queen) &&
        !contains(hand, make_card(suit, kKing)))
      return queen;
  }
  const CardSet longest = longest_plain_suit(hand, trump, false);
  return cheapest_card(longest ? longest : hand, trump);
}

int maxi_play(const GameState& s) {
  const CardSet legal = legal_plays(s);
  if (!(legal & (legal - 1))) return lowest_card(legal);
  if (s.trick_count != 0) return heuristic_play(s);
  const int trump = s.contract.trump;
  return team_of(s.current_player) == s.contract.team ? declarer_lead(s, legal, trump)
                                                      : defender_lead(s, legal, trump);
}

}  // namespace mirtal
