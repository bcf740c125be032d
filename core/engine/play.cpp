#include "engine/play.h"

namespace mirtal {

CardSet legal_plays(const GameState& s) {
  const int seat = s.current_player;
  const CardSet hand = s.hands[seat];
  if (s.trick_count == 0) return hand;

  const int trump = s.contract.trump;
  const CardSet trumps = hand & suit_mask(trump);
  const int led = suit_of(s.trick[s.trick_leader]);
  const CardSet follow = hand & suit_mask(led);
  // Without trumps, or holding the led suit, there is no obligation beyond following.
  if (led != trump && follow) return follow;
  if (!trumps) return hand;

  const CardSet in_trick = trick_cards(s);
  const int top = winning_card(in_trick, led, trump);
  return legal_holding_trumps(hand, trump, led, top, (in_trick & suit_mask(trump)) != 0,
                              s.trick_count >= 2 && s.trick[partner_of(seat)] == top);
}

PlayResult play_card(GameState& s, int card) {
  const int seat = s.current_player;
  s.hands[seat] &= ~card_bit(card);
  s.played |= card_bit(card);
  s.trick[seat] = static_cast<uint8_t>(card);
  ++s.trick_count;
  const int led = suit_of(s.trick[s.trick_leader]);
  if (s.trick_count >= 2 && suit_of(card) != led) s.voids[seat] |= static_cast<uint8_t>(1u << led);
  record_belote(s, seat, card);

  if (s.trick_count < 4) {
    s.current_player = static_cast<uint8_t>(next_seat(seat));
    return PlayResult{s.current_player, s.trick_count};
  }
  const CardSet cards = trick_cards(s);
  const int best = winning_card(cards, led, s.contract.trump);
  return close_trick(s, cards, seat_of_card(s.trick, s.trick_leader, best));
}

}  // namespace mirtal
