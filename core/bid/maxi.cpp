#include "bid/maxi.h"

#include <algorithm>

#include "bid/eval/eval_helpers.h"
#include "engine/actions.h"
#include "engine/bidding.h"

namespace mirtal {

uint8_t maxi_suit_level(CardSet hand, int t, const SuitProfile& h, int passes) {
  const int aces_out = side_aces(hand, t);
  if (h.holds_jack && h.holds_nine) {
    const int losers = side_losers(hand, t);
    if (losers <= 1) return 13;
    if (losers == 2) return 12;
    if (losers == 3 && (aces_out >= 1 || h.trump_count >= 4)) return 11;
    if (h.trump_count >= 4)
      return h.holds_ace || h.holds_ten || (aces_out >= 1 && h.trump_count >= 5) ? 10 : 9;
    return h.trump_count == 3 || aces_out >= 1 ? 9 : 0;
  }
  if (h.trump_count >= 4 && (h.holds_jack || h.holds_nine) && (h.holds_ace || h.holds_ten))
    return 10;
  if (h.trump_count >= 5 && aces_out >= 1) return 10;
  if (h.trump_count <= 2) return 0;
  // Three trumps or more from here; a thin 80 needs side aces unless enough seats have passed.
  if (h.holds_jack) {
    if (h.holds_ace || h.holds_ten) return aces_out >= 1 || passes >= 2 ? 8 : 0;
    return h.holds_king_queen ? 8 : 0;
  }
  if (h.holds_nine && h.holds_ace) return aces_out >= 1 || passes >= 2 ? 8 : 0;
  if (h.holds_ace && h.holds_ten && h.trump_count >= 4 && (h.holds_king || h.holds_queen))
    return aces_out >= 2 || passes >= 3 ? 8 : 0;
  return 0;
}

namespace {

struct LevelChoice {
  int suit;  // -1 when no suit reaches a level
  int level;
};

// The suit of the highest level among those of two cards or more, `skipped` left out (4 for
// none); equal levels go to the higher trump_score, then to the lower suit index.
LevelChoice best_level(CardSet hand, const SuitProfile holdings[4], int skipped, int passes) {
  LevelChoice best{-1, 0};
  for (int t = 0; t < 4; ++t) {
    if (t == skipped || holdings[t].trump_count < 2) continue;
    const int level = maxi_suit_level(hand, t, holdings[t], passes);
    if (level == 0) continue;
    if (best.suit < 0 || level > best.level ||
        (level == best.level && holdings[t].score > holdings[best.suit].score))
      best = LevelChoice{t, level};
  }
  return best;
}

int raise_points(CardSet hand, int v, int t, const SuitProfile& h) {
  const int aces_out = side_aces(hand, t);
  const int jack = 20 * h.holds_jack, nine = 10 * h.holds_nine;
  if (v == 8) {
    if (h.trump_count <= 1) return jack - 10;
    int r = jack + nine + 10 * aces_out + 10 * (h.trump_count >= 3);
    if (aces_out >= 1 && h.trump_count >= 4 && !h.holds_jack && !h.holds_nine)
      r = std::max(r, h.holds_king_queen ? 30 : 20);
    return r;
  }
  if (v == 9) {
    if (h.trump_count == 0) return 0;  // no fit at all: look for an own suit
    if (h.trump_count == 1) return jack - 10;
    if (h.trump_count == 2) return jack + nine + 10 * aces_out;
    if (h.trump_count >= 4 && !h.holds_jack && !h.holds_nine && !h.holds_king_queen) return 10;
    return jack + nine + 10 * aces_out + 10;
  }
  int ace_tens = 0;
  if (h.holds_jack || h.holds_nine)
    for (int x = 0; x < 4; ++x) ace_tens += x != t && holds(hand, x, kAce) && holds(hand, x, kTen);
  return 10 * (aces_out + ace_tens);
}

}  // namespace

int maxi_bid(const GameState& s) {
  if (s.bid_coinche != 0) return kPass;
  const int seat = s.current_player, v = s.bid_value, u = s.bid_suit, passes = s.pass_count;
  const CardSet hand = s.hands[seat];
  const uint64_t legal = legal_action_set(s);
  SuitProfile holdings[4];
  for (int t = 0; t < 4; ++t) holdings[t] = suit_profile(hand, t);

  if (v == 0) {
    const LevelChoice best = best_level(hand, holdings, 4, passes);
    if (best.suit < 0) return kPass;
    const SuitProfile& h = holdings[best.suit];
    // K and Q add a level, but not beside a nine without its jack.
    const bool raised = h.holds_king_queen && (h.holds_jack || !h.holds_nine);
    const int level = raised ? std::min(best.level + 1, 13) : best.level;
    return if_legal(legal, bid_code(level, best.suit));
  }

  const int relation = s.bid_player ^ seat;
  if (relation & 1) {
    if (if_legal(legal, kCoinche) && coinche_pattern(hand, u, true)) return kCoinche;
    const LevelChoice best = best_level(hand, holdings, 4, passes);
    if (best.suit < 0) return kPass;
    if (v + 1 <= 13 && best.level >= v)
      if (int a = if_legal(legal, bid_code(v + 1, best.suit))) return a;
    if (!holdings[best.suit].holds_king_queen) return kPass;
    const int jump = std::min(best.level + 2, 13);
    return jump > v ? if_legal(legal, bid_code(jump, best.suit)) : kPass;
  }
  if (relation != 2) return kPass;

  const int r = raise_points(hand, v, u, holdings[u]);
  if (r > 0) {
    const int raise = std::min(v + r / 10, 13);
    return raise > v ? if_legal(legal, bid_code(raise, u)) : kPass;
  }
  const LevelChoice own = best_level(hand, holdings, u, passes);
  return own.suit >= 0 && own.level > v ? if_legal(legal, bid_code(own.level, own.suit)) : kPass;
}

}  // namespace mirtal
