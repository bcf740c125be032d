#include "bid/maxi.h"

#include <algorithm>

#include "bid/eval/eval_helpers.h"
#include "engine/bidding.h"

namespace mirtal {

uint8_t maxi_suit_level(CardSet hand, int t, const SuitHolding& h, int passes) {
  const int aces_out = side_aces(hand, t);
  if (h.jack && h.nine) {
    const int losers = side_losers(hand, t);
    if (losers <= 1) return 13;
    if (losers == 2) return 12;
    if (losers == 3 && (aces_out >= 1 || h.count >= 4)) return 11;
    if (h.count >= 4) return h.ace || h.ten || (aces_out >= 1 && h.count >= 5) ? 10 : 9;
    return h.count == 3 || aces_out >= 1 ? 9 : 0;
  }
  if (h.count >= 4 && (h.jack || h.nine) && (h.ace || h.ten)) return 10;
  if (h.count >= 5 && aces_out >= 1) return 10;
  if (h.count <= 2) return 0;
  // Three trumps or more from here; a thin 80 needs side aces unless enough seats have passed.
  if (h.jack) {
    if (h.ace || h.ten) return aces_out >= 1 || passes >= 2 ? 8 : 0;
    return h.king_queen ? 8 : 0;
  }
  if (h.nine && h.ace) return aces_out >= 1 || passes >= 2 ? 8 : 0;
  if (h.ace && h.ten && h.count >= 4 && (h.king || h.queen)) return aces_out >= 2 || passes >= 3 ? 8 : 0;
  return 0;
}

namespace {

struct LevelChoice {
  int suit;  // -1 when no suit reaches a level
  int level;
};

// The suit of the highest level among those of two cards or more, `skipped` left out (4 for
// none); equal levels go to the higher trump_score, then to the lower suit index.
LevelChoice best_level(CardSet hand, const SuitHolding holdings[4], int skipped, int passes) {
  LevelChoice best{-1, 0};
  for (int t = 0; t < 4; ++t) {
    if (t == skipped || holdings[t].count < 2) continue;
    const int level = maxi_suit_level(hand, t, holdings[t], passes);
    if (level == 0) continue;
    if (best.suit < 0 || level > best.level ||
        (level == best.level && holdings[t].score > holdings[best.suit].score))
      best = LevelChoice{t, level};
  }
  return best;
}

int raise_points(CardSet hand, int v, int t, const SuitHolding& h) {
  const int aces_out = side_aces(hand, t);
  const int jack = 20 * h.jack, nine = 10 * h.nine;
  if (v == 8) {
    if (h.count <= 1) return jack - 10;
    int r = jack + nine + 10 * aces_out + 10 * (h.count >= 3);
    if (aces_out >= 1 && h.count >= 4 && !h.jack && !h.nine) r = std::max(r, h.king_queen ? 30 : 20);
    return r;
  }
  if (v == 9) {
    if (h.count == 0) return 0;  // no fit at all: look for an own suit
    if (h.count == 1) return jack - 10;
    if (h.count == 2) return jack + nine + 10 * aces_out;
    if (h.count >= 4 && !h.jack && !h.nine && !h.king_queen) return 10;
    return jack + nine + 10 * aces_out + 10;
  }
  int ace_tens = 0;
  if (h.jack || h.nine)
    for (int x = 0; x < 4; ++x) ace_tens += x != t && holds(hand, x, kAce) && holds(hand, x, kTen);
  return 10 * (aces_out + ace_tens);
}

}  // namespace

int maxi_bid(const GameState& s) {
  if (s.bid_coinche != 0) return kPass;
  const int seat = s.current_player, v = s.bid_value, u = s.bid_suit, passes = s.pass_count;
  const CardSet hand = s.hands[seat];
  const uint64_t legal = legal_set(s);
  SuitHolding holdings[4];
  for (int t = 0; t < 4; ++t) holdings[t] = suit_holding(hand, t);

  if (v == 0) {
    const LevelChoice best = best_level(hand, holdings, 4, passes);
    if (best.suit < 0) return kPass;
    const SuitHolding& h = holdings[best.suit];
    // K and Q add a level, but not beside a nine without its jack.
    const int level = h.king_queen && (h.jack || !h.nine) ? std::min(best.level + 1, 13) : best.level;
    return if_legal(legal, bid_action(level, best.suit));
  }

  const int relation = s.bid_player ^ seat;
  if (relation & 1) {
    if (if_legal(legal, kCoinche) && coinche_pattern(hand, u, true)) return kCoinche;
    const LevelChoice best = best_level(hand, holdings, 4, passes);
    if (best.suit < 0) return kPass;
    if (v + 1 <= 13 && best.level >= v)
      if (int a = if_legal(legal, bid_action(v + 1, best.suit))) return a;
    if (!holdings[best.suit].king_queen) return kPass;
    const int jump = std::min(best.level + 2, 13);
    return jump > v ? if_legal(legal, bid_action(jump, best.suit)) : kPass;
  }
  if (relation != 2) return kPass;

  const int r = raise_points(hand, v, u, holdings[u]);
  if (r > 0) {
    const int raise = std::min(v + r / 10, 13);
    return raise > v ? if_legal(legal, bid_action(raise, u)) : kPass;
  }
  const LevelChoice own = best_level(hand, holdings, u, passes);
  return own.suit >= 0 && own.level > v ? if_legal(legal, bid_action(own.level, own.suit)) : kPass;
}

}  // namespace mirtal
