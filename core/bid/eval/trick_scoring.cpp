#include "bid/eval/trick_scoring.h"

#include <algorithm>

#include "bid/eval/eval_helpers.h"
#include "engine/bidding.h"

namespace mirtal {

namespace {

// Suits holding their ten and another card, as their ace bits (bit 7 of each suit byte). Adding
// 0x7F to the low seven bits of a byte carries into its bit 7 exactly when one of them is set.
constexpr CardSet guarded_tens(CardSet hand) {
  constexpr CardSet kTens = kAces >> 1, kLow7 = ~kAces;
  const CardSet others = hand & ~kTens;
  const CardSet occupied = (((others & kLow7) + kLow7) | others) & kAces;
  return (hand & kTens) << 1 & occupied;
}

int side_guarded_tens(CardSet hand, int trump) {
  return std::popcount(guarded_tens(hand) & ~suit_mask(trump));
}

SuitChoice best_trick_suit(CardSet hand, int skipped, int16_t bonus) {
  int16_t scores[4];
  for (int t = 0; t < 4; ++t) scores[t] = suit_trick_score(hand, t, bonus);
  return first_highest(scores, skipped);
}

}  // namespace

int expected_tricks(CardSet hand, int trump) {
  const int count = suit_count(hand, trump);
  return holds(hand, trump, kJack) + (holds(hand, trump, kNine) && count >= 2) +
         std::max(count - 2, 0) + side_aces(hand, trump) + side_guarded_tens(hand, trump);
}

int trick_points(CardSet hand, int trump) {
  return 10 * holds(hand, trump, kJack) - 5 * side_guarded_tens(hand, trump);
}

int16_t suit_trick_score(CardSet hand, int trump, int16_t bonus) {
  return static_cast<int16_t>(20 * expected_tricks(hand, trump) + trick_points(hand, trump) +
                              bonus);
}

int score_level(int score) { return score >= 80 ? std::min(score, 120) / 10 : 0; }

SuitChoice first_highest(const int16_t scores[4], int skipped) {
  SuitChoice kept{0, 0};
  for (int t = 0; t < 4; ++t)
    if (t != skipped && scores[t] > kept.score) kept = SuitChoice{t, scores[t]};
  return kept;
}

SuitChoice opening_choice(const GameState& s) {
  const int seat = s.current_player;
  return best_trick_suit(s.hands[seat], 4, static_cast<int16_t>(first_team(s, seat) ? 10 : 0));
}

int score_overcall(const GameState& s, uint64_t legal) {
  const int seat = s.current_player, v = s.bid_value;
  if (v > 11 || ((s.bid_player ^ seat) & 1) == 0) return kPass;
  const CardSet hand = s.hands[seat];
  const int bonus = (first_team(s, seat) ? 10 : 0) + (s.pass_count > 0 ? 10 : 0);
  const SuitChoice kept = best_trick_suit(hand, s.bid_suit, static_cast<int16_t>(bonus));
  if (!holds_jack_or_nine(hand, kept.suit)) return kPass;
  const int level = score_level(kept.score);
  return level > v ? if_legal(legal, bid_code(level, kept.suit)) : kPass;
}

int score_support(const GameState& s, uint64_t legal) {
  const int seat = s.current_player, v = s.bid_value, t = s.bid_suit;
  if (v > 11) return kPass;
  const CardSet hand = s.hands[seat];
  const int count = suit_count(hand, t);
  const int raise_points = 20 * holds(hand, t, kJack) + 10 * side_aces(hand, t) +
                           10 * (holds(hand, t, kNine) && count >= 2) +
                           5 * side_guarded_tens(hand, t) - 10 * (count == 0) + 10 * (count >= 3);
  const int16_t raise = static_cast<int16_t>(10 * v + raise_points);
  const int raise_level = score_level(raise);
  if (raise_level > v)
    if (int a = if_legal(legal, bid_code(raise_level, t))) return a;

  const SuitChoice kept =
      best_trick_suit(hand, t, static_cast<int16_t>(first_team(s, seat) ? 10 : 0));
  if (!holds_jack_or_nine(hand, kept.suit) || kept.score < raise) return kPass;
  const int level = score_level(kept.score);
  return level > v ? if_legal(legal, bid_code(level, kept.suit)) : kPass;
}

int answer_bid(const GameState& s, uint64_t legal) {
  const int relation = s.bid_player ^ s.current_player;
  if (relation == 2) return score_support(s, legal);
  if (relation & 1) {
    const CardSet hand = s.hands[s.current_player];
    if (coinche_pattern(hand, s.bid_suit, s.bid_value <= 10) && if_legal(legal, kCoinche))
      return kCoinche;
  }
  return score_overcall(s, legal);
}

}  // namespace mirtal
