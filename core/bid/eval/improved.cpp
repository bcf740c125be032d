#include "bid/eval/improved.h"

#include <bit>

#include "bid/eval/eval_helpers.h"
#include "engine/actions.h"
#include "engine/bidding.h"

namespace mirtal {

namespace {

// v1 is v2 with every refinement switched off.
constexpr ImprovedParams kImprovedV1{"v1", 0, 0, 0, 0, 0, 0, 0, 0, false};

constexpr unsigned kJackOrNine = 1u << kJack | 1u << kNine;

// Value code earned by a score of at least 10; callers apply their own lower threshold.
int value_for_score(int score) {
  if (score >= 25) return 12;
  if (score >= 20) return 11;
  if (score >= 17) return 10;
  if (score >= 13) return 9;
  return 8;
}

// The bid a score earns in `suit`, when it outbids `value` and is legal.
int bid_over(int value, int suit, int score, uint64_t legal) {
  const int earned = value_for_score(score);
  return earned > value ? if_legal(legal, bid_code(earned, suit)) : 0;
}

// Naming a suit of one's own instead of supporting the partner.
int own_suit_bid(int value, int suit, CardSet hand, uint64_t legal) {
  const BestSuit best = best_trump_suit(hand, suit);
  if (best.score <= 15 || !biddable_trump(hand, best.suit)) return 0;
  return bid_over(value, best.suit, best.score, legal);
}

// Raise the partner's suit when the score earns a higher bid, else try a suit of one's own.
// The score may be negative (v2 adjustments).
int support_with_score(int value, int suit, int score, CardSet hand, uint64_t legal) {
  if (value > 12) return 0;
  if (score >= 10)
    if (const int bid = bid_over(value, suit, score, legal)) return bid;
  return own_suit_bid(value, suit, hand, legal);
}

int16_t v2_support_score(CardSet hand, int suit, const ImprovedParams& p) {
  const unsigned trumps = suit_byte(hand, suit);
  const int length = std::popcount(trumps);
  int sum = trump_score(hand, suit);
  if (trumps >> kJack & 1) sum += p.support_jack_bonus;
  if ((trumps >> kNine & 1) && length >= 2) sum += p.support_nine_bonus;
  sum += p.support_ace_bonus * side_aces(hand, suit);
  if (length >= 3) sum += p.support_length_bonus;
  if (length == 0) sum += p.support_void_adjustment;
  // The sum is 16-bit signed: one that wraps compares as negative.
  return static_cast<int16_t>(sum);
}

int opening_bid(const GameState& state, CardSet hand, uint64_t legal, const ImprovedParams& p) {
  const BestSuit best = best_trump_suit(hand, -1);
  if (p.fourth_seat_minimum != 0 && state.pass_count == 3) {
    const bool jack_or_nine = (suit_byte(hand, best.suit) & kJackOrNine) != 0;
    if (best.score < p.fourth_seat_minimum || !jack_or_nine) return 0;
  }
  if (!biddable_trump(hand, best.suit)) return 0;
  uint16_t score = best.score;
  if (team_of(state.current_player) == team_of(next_seat(state.dealer)))
    score = static_cast<uint16_t>(score + p.position_bonus);
  return score >= 10 ? bid_over(0, best.suit, score, legal) : 0;
}

// Coinche is one action whichever rule fires, so legality is checked once up front.
bool coinches(const GameState& state, CardSet hand, uint64_t legal, const ImprovedParams& p) {
  if (!(legal >> kCoinche & 1)) return false;
  const int trump = state.bid_suit;
  const SuitProfile profile = suit_profile(hand, trump);
  if (profile.holds_jack && profile.holds_nine) return true;
  if (profile.trump_count >= 4 && side_aces(hand, trump) >= 1) return true;
  return p.void_coinche_aces != 0 && profile.trump_count == 0 &&
         static_cast<uint32_t>(ace_count(hand)) >= p.void_coinche_aces;
}

}  // namespace

int overcall_bid(int value, int suit, CardSet hand, uint64_t legal) {
  if (value > 11) return 0;
  const BestSuit best = best_trump_suit(hand, suit);
  if (best.score <= 12 || !biddable_trump(hand, best.suit)) return 0;
  return bid_over(value, best.suit, best.score, legal);
}

int support_bid_v1(int value, int suit, CardSet hand, uint64_t legal) {
  return support_with_score(value, suit, trump_score(hand, suit), hand, legal);
}

int improved_v2_bid(const GameState& state, const ImprovedParams& params) {
  if (state.bid_coinche != 0) return 0;
  const int seat = state.current_player;
  const CardSet hand = state.hands[seat];
  const uint64_t legal = legal_action_set(state);
  const int value = state.bid_value, suit = state.bid_suit;
  if (value == 0) return opening_bid(state, hand, legal, params);
  if (state.bid_player == partner_of(seat))
    return params.v2_support
               ? support_with_score(value, suit, v2_support_score(hand, suit, params), hand, legal)
               : support_bid_v1(value, suit, hand, legal);
  if (team_of(state.bid_player) != team_of(seat) && coinches(state, hand, legal, params))
    return kCoinche;
  return overcall_bid(value, suit, hand, legal);
}

int improved_v1_bid(const GameState& state) { return improved_v2_bid(state, kImprovedV1); }

}  // namespace mirtal
