#include "play/heuristic_play.h"

#include <array>

#include "engine/play.h"
#include "engine/trick.h"

namespace mirtal {

namespace {

// The same rank-position byte in all four suits.
constexpr CardSet every_suit(uint8_t ranks) { return CardSet{ranks} * 0x01010101u; }

// For each trump suit, the cards grouped by their point value, cheapest group first:
// choosing by points is then one scan over eight masks instead of one per card.
constexpr int kPointGroups = 8;
using PointGroups = std::array<CardSet, kPointGroups>;

constexpr PointGroups point_groups(int trump) {
  const CardSet trumps = suit_mask(trump), plain = ~trumps;
  return {
      (every_suit(0x07) & plain) | (every_suit(0x03) & trumps),  // 0: 7 8 9, trump 7 8
      every_suit(0x08) & plain,                                  // 2: jack
      every_suit(0x10),                                          // 3: queen
      every_suit(0x20),                                          // 4: king
      every_suit(0x40),                                          // 10: ten
      every_suit(0x80),                                          // 11: ace
      every_suit(0x04) & trumps,                                 // 14: trump nine
      every_suit(0x08) & trumps,                                 // 20: trump jack
  };
}

constexpr std::array<PointGroups, 4> kPointGroupsByTrump = {point_groups(0), point_groups(1),
                                                            point_groups(2), point_groups(3)};

int follow(const GameState& s, CardSet legal, int trump) {
  const int seat = s.current_player;
  const int leader = s.trick_leader;
  const int led = suit_of(s.trick[leader]);
  const int winner = current_winner(s.trick, leader, s.trick_count, trump);
  const int winning_card = s.trick[winner];
  const bool partner_winning = winner == partner_of(seat);
  // With a plain suit led the trick holds a trump exactly when a trump is winning it.
  const bool trumped = suit_of(winning_card) == trump;
  const CardSet same_suit = legal & suit_mask(led);

  if (same_suit) {
    if (led == trump) return lowest_trump(same_suit, trump);
    if (trumped) return cheapest_card(same_suit, trump);
    if (partner_winning)
      return partner_at_risk(s) ? cheapest_card(same_suit, trump) : richest_card(same_suit, trump);
    const CardSet higher = same_suit & cards_beating(winning_card, trump);
    return higher ? lowest_card(higher) : cheapest_card(same_suit, trump);
  }
  if (partner_winning)
    return partner_at_risk(s) ? cheapest_card(legal, trump) : richest_card(legal, trump);
  return trump_cards(legal, trump) ? lowest_trump(legal, trump) : cheapest_card(legal, trump);
}

int lead(const GameState& s, CardSet hand, int trump) {
  const int seat = s.current_player;
  const CardSet opponents = s.hands[next_seat(seat)] | s.hands[(seat + 3) & 3];
  if (team_of(seat) == s.contract.team && trump_cards(hand, trump) &&
      trump_cards(opponents, trump)) {
    const int top = highest_trump(hand, trump);
    if (is_master(s, seat, top)) return top;
  }
  const int master = lead_master(s, seat);
  return master != kNoCard ? master : lead_short_suit(hand, trump);
}

}  // namespace

int cheapest_card(CardSet cards, int trump) {
  for (const CardSet group : kPointGroupsByTrump[trump])
    if (cards & group) return lowest_card(cards & group);
  return kNoCard;
}

int richest_card(CardSet cards, int trump) {
  const PointGroups& groups = kPointGroupsByTrump[trump];
  for (int i = kPointGroups - 1; i >= 0; --i)
    if (cards & groups[i]) return highest_card(cards & groups[i]);
  return kNoCard;
}

// Trump order J > 9 > A > 10 > K > Q > 8 > 7: apart from the jack and the nine
// (rank positions 3 and 2) it is the rank-position order.
int lowest_trump(CardSet cards, int trump) {
  const unsigned ranks = suit_byte(cards, trump);
  const unsigned ordinary = ranks & 0xF3;
  return make_card(trump, lowest_card(ordinary ? ordinary : ranks));
}

int highest_trump(CardSet cards, int trump) {
  const unsigned ranks = suit_byte(cards, trump);
  if (ranks & 0x08) return make_card(trump, kJack);
  if (ranks & 0x04) return make_card(trump, kNine);
  return make_card(trump, highest_card(ranks));
}

bool is_master(const GameState& s, int seat, int card) {
  const int trump = s.contract.trump;
  return !can_beat(s.hands[next_seat(seat)], card, suit_of(card), trump) &&
         !can_beat(s.hands[(seat + 3) & 3], card, suit_of(card), trump);
}

bool partner_at_risk(const GameState& s) {
  // A partner who has played and is winning led this trick or played second; only in the
  // first case is anyone, the next opponent, still to play after the seat to move.
  if (s.trick_count != 2) return false;
  const int seat = s.current_player;
  // The partner's card is read as if it had been led: a partner's ruff counts as at risk from
  // an opponent holding a higher trump even when that opponent must follow the suit led.
  const int card = s.trick[partner_of(seat)];
  return can_beat(s.hands[next_seat(seat)], card, suit_of(card), s.contract.trump);
}

int lead_master(const GameState& s, int seat) {
  const int trump = s.contract.trump;
  const CardSet hand = s.hands[seat];
  for (int suit = 0; suit < 4; ++suit) {
    const CardSet cards = hand & suit_mask(suit);
    if (suit == trump || !cards) continue;
    const int top = highest_card(cards);
    if (is_master(s, seat, top)) return top;
  }
  return kNoCard;
}

int lead_short_suit(CardSet hand, int trump) {
  CardSet shortest = 0;
  for (int suit = 0; suit < 4; ++suit) {
    const CardSet cards = hand & suit_mask(suit);
    if (suit != trump && cards && (!shortest || card_count(cards) < card_count(shortest)))
      shortest = cards;
  }
  return cheapest_card(shortest ? shortest : hand, trump);
}

int heuristic_play(const GameState& s) {
  const CardSet legal = legal_plays(s);
  if (!(legal & (legal - 1))) return lowest_card(legal);
  const int trump = s.contract.trump;
  return s.trick_count == 0 ? lead(s, legal, trump) : follow(s, legal, trump);
}

}  // namespace mirtal
