#include "engine/play.h"

#include "engine/trick.h"

namespace mirtal {

CardSet legal_plays(const GameState& s) {
  const int seat = s.current_player;
  const CardSet hand = s.hands[seat];
  if (s.trick_count == 0) return hand;

  const int trump = s.contract.trump;
  const CardSet trumps = hand & suit_mask(trump);
  const int led = suit_of(s.trick[s.trick_leader]);

  if (led == trump) {
    if (!trumps) return hand;
    const CardSet over = over_trumps(hand, trump, highest_trump_in_trick(s, trump).rank);
    return over ? over : trumps;
  }
  const CardSet follow = hand & suit_mask(led);
  if (follow) return follow;

  const TrumpInTrick top = highest_trump_in_trick(s, trump);
  const bool partner_winning =
      s.trick_count >= 2 &&
      current_winner(s.trick, s.trick_leader, s.trick_count, trump) == partner_of(seat);
  if (partner_winning) {
    if (hand != trumps || suit_of(s.trick[partner_of(seat)]) != trump) return hand;
    const CardSet over = over_trumps(hand, trump, top.rank);
    return over ? over : hand;
  }
  if (!trumps) return hand;
  if (top.found) {
    const CardSet over = over_trumps(hand, trump, top.rank);
    return over ? over : hand;
  }
  return trumps;
}

namespace {

void record_belote(GameState& s, int seat, int card) {
  const int trump = s.contract.trump;
  if (suit_of(card) != trump || (rank_of(card) != kQueen && rank_of(card) != kKing)) return;
  const int team = team_of(seat);
  const int other = make_card(trump, rank_of(card) == kQueen ? kKing : kQueen);
  if (s.belote[team] == 1 && s.belote_player[team] == seat) {
    s.belote[team] = 2;
  } else if (s.belote[team] == 0 && contains(s.hands[seat], other)) {
    s.belote[team] = 1;
    s.belote_player[team] = static_cast<uint8_t>(seat);
  }
}

}  // namespace

PlayResult play_card(GameState& s, int card) {
  const int seat = s.current_player;
  s.hands[seat] &= ~card_bit(card);
  s.played |= card_bit(card);
  s.trick[seat] = static_cast<uint8_t>(card);
  ++s.trick_count;
  if (s.trick_count >= 2) {
    const int led = suit_of(s.trick[s.trick_leader]);
    if (suit_of(card) != led) s.voids[seat] |= static_cast<uint8_t>(1u << led);
  }
  record_belote(s, seat, card);

  if (s.trick_count < 4) {
    s.current_player = static_cast<uint8_t>(next_seat(seat));
    return PlayResult{s.current_player, s.trick_count};
  }

  const int trump = s.contract.trump;
  const int k = s.completed_tricks();
  int points = 0;
  for (int i = 0; i < 4; ++i) {
    s.trick_history[k][i] = s.trick[i];
    points += card_points(s.trick[i], trump);
  }
  const int winner = trick_winner(s.trick, s.trick_leader, trump);
  const int team = team_of(winner);
  s.points[team] = static_cast<uint8_t>(s.points[team] + points);
  ++s.tricks_won[team];

  if (k == 7) {
    s.points[team] = static_cast<uint8_t>(s.points[team] + (s.tricks_won[team] == 8 ? 100 : 10));
    s.phase = kDone;
    return PlayResult{kDealOver, static_cast<uint8_t>(team)};
  }
  s.trick_leader = s.current_player = static_cast<uint8_t>(winner);
  s.trick_count = 0;
  for (uint8_t& slot : s.trick) slot = kNoCard;
  return PlayResult{static_cast<uint8_t>(winner), static_cast<uint8_t>(team)};
}

}  // namespace mirtal
