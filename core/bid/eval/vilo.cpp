#include "bid/eval/vilo.h"

#include <algorithm>

#include "bid/eval/eval_helpers.h"
#include "engine/bidding.h"

namespace mirtal {

namespace {

int losers(CardSet hand, int t, const SuitHolding& q) { return !q.jack + !q.nine + side_losers(hand, t); }

int void_side_suits(CardSet hand, int t) {
  int voids = 0;
  for (int x = 0; x < 4; ++x) voids += x != t && suit_count(hand, x) == 0;
  return voids;
}

bool long_side_suit(CardSet hand, int t) {
  for (int x = 0; x < 4; ++x)
    if (x != t && suit_count(hand, x) >= 5) return true;
  return false;
}

// The first suit, in suit order, that fits and whose bid of `value` is legal.
template <typename Fits>
int first_legal(uint64_t legal, int value, Fits fits) {
  for (int t = 0; t < 4; ++t)
    if (fits(t) && if_legal(legal, bid_action(value, t))) return bid_action(value, t);
  return 0;
}

int opening(CardSet hand, int passes, uint64_t legal) {
  SuitHolding q[4];
  int aces_out[4];
  for (int t = 0; t < 4; ++t) q[t] = suit_holding(hand, t), aces_out[t] = side_aces(hand, t);
  const auto jack_nine = [&](int t) { return q[t].jack && q[t].nine; };

  if (int a = first_legal(legal, 13, [&](int t) {
        return jack_nine(t) && long_side_suit(hand, t) && losers(hand, t, q[t]) <= 2;
      }))
    return a;
  if (int a = first_legal(legal, 12, [&](int t) {
        return jack_nine(t) && void_side_suits(hand, t) >= 1 &&
               losers(hand, t, q[t]) <= 2 + q[t].king_queen;
      }))
    return a;
  if (passes == 0)
    if (int a = first_legal(legal, 11, [&](int t) {
          const SuitHolding& p = q[t];
          return (jack_nine(t) && p.ace && p.count >= 4 && void_side_suits(hand, t) == 0 &&
                  losers(hand, t, p) <= 3 + p.king_queen) ||
                 (p.king_queen && ((p.jack && p.count >= 5) || (p.nine && !p.jack && p.count >= 6)));
        }))
      return a;
  if (int a = first_legal(legal, 10, [&](int t) {
        return jack_nine(t) && (q[t].count >= 4 || (q[t].count == 3 && aces_out[t] >= 1));
      }))
    return a;
  if (int a = first_legal(legal, 9, [&](int t) {
        const SuitHolding& p = q[t];
        if (p.jack) {
          if (p.count >= 4 || (aces_out[t] >= 1 && (p.count >= 3 || p.king_queen))) return true;
          // The bare jack and nine are worth 90 only from the first and third seats.
          return p.count == 2 && p.nine && aces_out[t] >= 1 && (passes == 0 || passes == 2);
        }
        return p.nine && ((p.count >= 4 && aces_out[t] >= 1) || p.count >= 5 ||
                          (p.count >= 4 && p.king_queen));
      }))
    return a;

  if (passes == 3)
    return first_legal(legal, 8, [&](int t) {
      return (q[t].jack || q[t].nine) && q[t].count >= 3 && q[t].score >= 13;
    });
  if (passes == 2) {
    const int t = longest_suit(hand, 0xF);
    return q[t].count >= 3 || q[t].score >= 8 ? if_legal(legal, bid_action(8, t)) : 0;
  }
  if (ace_count(hand) < 2) return 0;
  int best = 0;
  uint32_t best_key = 0;
  for (int t = 0; t < 4; ++t) {
    const uint32_t key = q[t].count << 18 | q[t].king_queen << 17 | q[t].jack << 16 | q[t].score;
    if (t == 0 || key > best_key) best = t, best_key = key;
  }
  return if_legal(legal, bid_action(8, best));
}

// The partner opened 80 in `t` from the first or second seat.
int support_early_eighty(CardSet hand, int t, uint64_t legal) {
  const SuitHolding p = suit_holding(hand, t);
  if (p.jack && p.nine && p.count >= 3 && side_aces(hand, t) >= 1)
    if (int a = if_legal(legal, bid_action(11, t))) return a;
  if ((p.jack && p.count >= 3) || (p.nine && (p.count >= 4 || p.jack)))
    if (int a = if_legal(legal, bid_action(10, t))) return a;
  if ((p.nine && p.count >= 3) || (p.jack && p.count >= 2)) return if_legal(legal, bid_action(9, t));
  if (p.jack || p.count >= 2) return 0;

  int own = -1;
  SuitHolding o{};
  for (int x = 0; x < 4; ++x) {
    const SuitHolding h = suit_holding(hand, x);
    if (x == t || !(h.jack || (h.nine && h.count >= 3))) continue;
    if (own < 0 || h.score > o.score) own = x, o = h;
  }
  if (own < 0) return 0;
  return if_legal(legal, bid_action(o.jack && o.nine && o.count >= 3 ? 10 : 9, own));
}

int support(const GameState& s, CardSet hand, uint64_t legal) {
  const int v = s.bid_value, t = s.bid_suit;
  const SuitHolding p = suit_holding(hand, t);
  const int aces_out = side_aces(hand, t);
  const bool fits = p.jack || (p.nine && p.count >= 2) || p.count >= 3;
  if (v == 8 && speaking_position(s.dealer, s.bid_player) <= 1) return support_early_eighty(hand, t, legal);
  if (v == 8) return fits ? if_legal(legal, bid_action(std::min(9 + aces_out, 12), t)) : 0;
  if (v == 9) return fits ? if_legal(legal, bid_action(std::min(10 + aces_out, 12), t)) : 0;
  if (v == 10) {
    // Without a card of the partner's suit one more ace is needed for the same raise.
    const int aces = ace_count(hand) - (p.count == 0);
    if (aces >= 2)
      if (int a = if_legal(legal, bid_action(12, t))) return a;
    return aces >= 1 ? if_legal(legal, bid_action(11, t)) : 0;
  }
  int extra = p.jack || p.nine;
  for (int x = 0; x < 4; ++x)
    if (x != t && holds(hand, x, kAce)) extra += 1 + holds(hand, x, kTen);
  return extra >= 1 && std::min(v + extra, 12) > v ? if_legal(legal, bid_action(12, t)) : 0;
}

int overcall(CardSet hand, int v, int u, uint64_t legal) {
  const int jump = std::min(v, 10) + 2;
  if (jump > v)
    if (int a = first_legal(legal, jump, [&](int x) {
          const SuitHolding p = suit_holding(hand, x);
          return x != u && p.jack && p.nine && p.count >= 3;
        }))
      return a;
  if (v > 10) return 0;
  return first_legal(legal, v + 1, [&](int x) {
    const SuitHolding p = suit_holding(hand, x);
    return x != u && ((p.jack && (p.count >= 3 || (p.count == 2 && side_aces(hand, x) >= 1))) ||
                      (p.nine && (p.count >= 4 || (p.count == 3 && p.king_queen))));
  });
}

}  // namespace

int vilo_bid(const GameState& s) {
  if (s.bid_coinche != 0) return kPass;
  const int seat = s.current_player;
  const CardSet hand = s.hands[seat];
  const uint64_t legal = legal_set(s);
  if (s.bid_value == 0) return opening(hand, s.pass_count, legal);
  if ((s.bid_player ^ seat) == 2) return support(s, hand, legal);
  if (((s.bid_player ^ seat) & 1) == 0) return kPass;
  if (coinche_pattern(hand, s.bid_suit, s.bid_value <= 10) && if_legal(legal, kCoinche)) return kCoinche;
  return s.bid_value >= 13 ? kPass : overcall(hand, s.bid_value, s.bid_suit, legal);
}

}  // namespace mirtal
