#include "bid/eval/roveruzu.h"

#include <algorithm>

#include "bid/eval/eval_helpers.h"
#include "bid/eval/trick_scoring.h"
#include "bid/eval/vilo.h"
#include "engine/actions.h"
#include "engine/bidding.h"

namespace mirtal {

namespace {

int opening(const GameState& s, uint64_t legal) {
  const CardSet hand = s.hands[s.current_player];
  const SuitChoice best = opening_choice(s);
  const bool honour = holds_jack_or_nine(hand, best.suit);
  if (s.pass_count == 3)
    return best.score >= 120 && honour ? if_legal(legal, bid_code(12, best.suit)) : kPass;
  if (best.score >= 90 && honour)
    if (int a = if_legal(legal, bid_code(score_level(best.score), best.suit))) return a;

  if (s.pass_count == 2) {
    for (int t = 0; t < 4; ++t)
      if (suit_count(hand, t) >= 3 && holds_jack_or_nine(hand, t) && side_aces(hand, t) >= 1)
        if (int a = if_legal(legal, bid_code(8, t))) return a;
    return kPass;
  }
  if (ace_count(hand) < 2) return kPass;
  // A suit headed by its own ace is kept as a side trick, unless nothing else is held.
  unsigned suits = 0;
  CardSet cards = 0;
  for (int t = 0; t < 4; ++t)
    if (!holds(hand, t, kAce)) suits |= 1u << t, cards |= hand & suit_mask(t);
  return if_legal(legal, bid_code(8, longest_suit(hand, cards ? suits : 0xF)));
}

// The partner opened 80 in `t` from the first or second seat.
int support_early_eighty(const GameState& s, int t, uint64_t legal) {
  const int seat = s.current_player;
  const CardSet hand = s.hands[seat];
  const int base = first_team(s, seat) ? 50 : 40;
  int16_t own[4];
  for (int j = 0; j < 4; ++j)
    own[j] =
        static_cast<int16_t>(base + trick_points(hand, j) +
                             20 * (expected_tricks(hand, j) - std::min(side_aces(hand, j), 2)));
  const SuitChoice kept = first_highest(own, t);
  if (kept.score >= 90 && holds_jack_or_nine(hand, kept.suit))
    if (int a = if_legal(legal, bid_code(score_level(kept.score), kept.suit))) return a;

  const int raise = base + trick_points(hand, t) + 20 * expected_tricks(hand, t);
  return raise >= 90 ? if_legal(legal, bid_code(score_level(raise), t)) : kPass;
}

}  // namespace

int roveruzu_bid(const GameState& s) {
  if (s.bid_coinche != 0) return kPass;
  const uint64_t legal = legal_action_set(s);
  if (s.bid_value == 0) return opening(s, legal);
  if ((s.bid_player ^ s.current_player) == 2 && s.bid_value == 8 &&
      speaking_position(s.dealer, s.bid_player) <= 1)
    return support_early_eighty(s, s.bid_suit, legal);
  return answer_bid(s, legal);
}

}  // namespace mirtal
