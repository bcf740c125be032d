// The solver's position: the hands, the cards gone and the trick, with the trick's led suit,
// winning card and points kept up to date card by card. A search copies it at every node, so
// it holds nothing the search does not read (no history, no bidding, no belote).
#pragma once

#include <cstdint>

#include "engine/play.h"
#include "engine/state.h"
#include "engine/trick.h"

namespace mirtal {

struct DdPosition {
  CardSet hands[4];
  CardSet played;    // cards of the completed tricks and of the current one
  CardSet on_table;  // the current trick's cards
  uint8_t seat;      // to move
  uint8_t leader;
  uint8_t count;  // cards in the current trick
  uint8_t trump;
  uint8_t led;           // suit of the trick's first card, when it has one
  uint8_t top;           // card winning the trick so far
  uint8_t winner;        // seat of `top`
  uint8_t trick_points;  // card points in the trick
  uint8_t points[2];     // trick points of NS and EW, bonuses included
  uint8_t tricks[2];     // tricks won by NS and EW

  int completed() const { return tricks[0] + tricks[1]; }
  bool over() const { return completed() == 8; }
};
static_assert(sizeof(DdPosition) == 36);

// The value a minimax loop starts from: below every value when NS moves, above when EW does.
constexpr int kNoValueForNs = -32768;
constexpr int kNoValueForEw = 32767;

// The position of a Playing or Done state.
DdPosition dd_position(const GameState& state);

// The cards the seat to move may play, as legal_plays rules them.
inline CardSet dd_legal(const DdPosition& p) {
  const CardSet hand = p.hands[p.seat];
  if (p.count == 0) return hand;
  const CardSet follow = hand & suit_mask(p.led);
  // Without trumps, or holding the led suit, there is no obligation beyond following.
  if (p.led != p.trump && follow) return follow;
  const CardSet trumps = hand & suit_mask(p.trump);
  if (!trumps) return hand;
  return legal_holding_trumps(hand, p.trump, p.led, p.top, (p.on_table & suit_mask(p.trump)) != 0,
                              p.count >= 2 && p.winner == partner_of(p.seat));
}

// Plays `card` of the seat to move; a fourth card closes the trick (the eighth with its
// last-trick or all-tricks bonus).
inline void dd_play(DdPosition& p, int card) {
  const int seat = p.seat;
  p.hands[seat] &= ~card_bit(card);
  p.played |= card_bit(card);
  p.on_table |= card_bit(card);
  p.trick_points = static_cast<uint8_t>(p.trick_points + card_points(card, p.trump));
  if (p.count == 0 || contains(kCardsBeating[p.trump][p.top], card)) {
    if (p.count == 0) p.led = static_cast<uint8_t>(suit_of(card));
    p.top = static_cast<uint8_t>(card);
    p.winner = static_cast<uint8_t>(seat);
  }
  if (++p.count < 4) {
    p.seat = static_cast<uint8_t>(next_seat(seat));
    return;
  }
  const int team = team_of(p.winner);
  p.points[team] = static_cast<uint8_t>(p.points[team] + p.trick_points);
  ++p.tricks[team];
  if (p.over())
    p.points[team] = static_cast<uint8_t>(p.points[team] +
                                          (p.tricks[team] == 8 ? kCapotBonus : kLastTrickBonus));
  p.leader = p.seat = p.winner;
  p.count = 0;
  p.on_table = 0;
  p.trick_points = 0;
}

}  // namespace mirtal
