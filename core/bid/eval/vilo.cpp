#include "bid/eval/vilo.h"

#include <algorithm>

#include "bid/eval/eval_helpers.h"
#include "engine/actions.h"
#include "engine/bidding.h"

namespace mirtal {

namespace {

int losers(CardSet hand, int t, const SuitProfile& q) {
  return !q.holds_jack + !q.holds_nine + side_losers(hand, t);
}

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
    if (fits(t) && if_legal(legal, bid_code(value, t))) return bid_code(value, t);
  return 0;
}

int opening(CardSet hand, int passes, uint64_t legal) {
  SuitProfile q[4];
  int aces_out[4];
  for (int t = 0; t < 4; ++t) q[t] = suit_profile(hand, t), aces_out[t] = side_aces(hand, t);
  const auto jack_nine = [&](int t) { return q[t].holds_jack && q[t].holds_nine; };

  if (int a = first_legal(legal, 13, [&](int t) {
        return jack_nine(t) && long_side_suit(hand, t) && losers(hand, t, q[t]) <= 2;
      }))
    return a;
  if (int a = first_legal(legal, 12, [&](int t) {
        return jack_nine(t) && void_side_suits(hand, t) >= 1 &&
               losers(hand, t, q[t]) <= 2 + q[t].holds_king_queen;
      }))
    return a;
  if (passes == 0)
    if (int a = first_legal(legal, 11, [&](int t) {
          const SuitProfile& p = q[t];
          return (jack_nine(t) && p.holds_ace && p.trump_count >= 4 &&
                  void_side_suits(hand, t) == 0 && losers(hand, t, p) <= 3 + p.holds_king_queen) ||
                 (p.holds_king_queen && ((p.holds_jack && p.trump_count >= 5) ||
                                         (p.holds_nine && !p.holds_jack && p.trump_count >= 6)));
        }))
      return a;
  if (int a = first_legal(legal, 10, [&](int t) {
        return jack_nine(t) &&
               (q[t].trump_count >= 4 || (q[t].trump_count == 3 && aces_out[t] >= 1));
      }))
    return a;
  if (int a = first_legal(legal, 9, [&](int t) {
        const SuitProfile& p = q[t];
        if (p.holds_jack) {
          if (p.trump_count >= 4 ||
              (aces_out[t] >= 1 && (p.trump_count >= 3 || p.holds_king_queen)))
            return true;
          // The bare jack and nine are worth 90 only from the first and third seats.
          return p.trump_count == 2 && p.holds_nine && aces_out[t] >= 1 &&
                 (passes == 0 || passes == 2);
        }
        return p.holds_nine && ((p.trump_count >= 4 && aces_out[t] >= 1) || p.trump_count >= 5 ||
                                (p.trump_count >= 4 && p.holds_king_queen));
      }))
    return a;

  if (passes == 3)
    return first_legal(legal, 8, [&](int t) {
      return (q[t].holds_jack || q[t].holds_nine) && q[t].trump_count >= 3 && q[t].score >= 13;
    });
  if (passes == 2) {
    const int t = longest_suit(hand, 0xF);
    return q[t].trump_count >= 3 || q[t].score >= 8 ? if_legal(legal, bid_code(8, t)) : 0;
  }
  if (ace_count(hand) < 2) return 0;
  int best = 0;
  uint32_t best_key = 0;
  for (int t = 0; t < 4; ++t) {
    const uint32_t key =
        q[t].trump_count << 18 | q[t].holds_king_queen << 17 | q[t].holds_jack << 16 | q[t].score;
    if (t == 0 || key > best_key) best = t, best_key = key;
  }
  return if_legal(legal, bid_code(8, best));
}

// The partner opened 80 in `t` from the first or second seat.
int support_early_eighty(CardSet hand, int t, uint64_t legal) {
  const SuitProfile p = suit_profile(hand, t);
  if (p.holds_jack && p.holds_nine && p.trump_count >= 3 && side_aces(hand, t) >= 1)
    if (int a = if_legal(legal, bid_code(11, t))) return a;
  if ((p.holds_jack && p.trump_count >= 3) ||
      (p.holds_nine && (p.trump_count >= 4 || p.holds_jack)))
    if (int a = if_legal(legal, bid_code(10, t))) return a;
  if ((p.holds_nine && p.trump_count >= 3) || (p.holds_jack && p.trump_count >= 2))
    return if_legal(legal, bid_code(9, t));
  if (p.holds_jack || p.trump_count >= 2) return 0;

  int own = -1;
  SuitProfile o{};
  for (int x = 0; x < 4; ++x) {
    const SuitProfile h = suit_profile(hand, x);
    if (x == t || !(h.holds_jack || (h.holds_nine && h.trump_count >= 3))) continue;
    if (own < 0 || h.score > o.score) own = x, o = h;
  }
  if (own < 0) return 0;
  return if_legal(legal,
                  bid_code(o.holds_jack && o.holds_nine && o.trump_count >= 3 ? 10 : 9, own));
}

int support(const GameState& s, CardSet hand, uint64_t legal) {
  const int v = s.bid_value, t = s.bid_suit;
  const SuitProfile p = suit_profile(hand, t);
  const int aces_out = side_aces(hand, t);
  const bool fits = p.holds_jack || (p.holds_nine && p.trump_count >= 2) || p.trump_count >= 3;
  if (v == 8 && speaking_position(s.dealer, s.bid_player) <= 1)
    return support_early_eighty(hand, t, legal);
  if (v == 8) return fits ? if_legal(legal, bid_code(std::min(9 + aces_out, 12), t)) : 0;
  if (v == 9) return fits ? if_legal(legal, bid_code(std::min(10 + aces_out, 12), t)) : 0;
  if (v == 10) {
    // Without a card of the partner's suit one more ace is needed for the same raise.
    const int aces = ace_count(hand) - (p.trump_count == 0);
    if (aces >= 2)
      if (int a = if_legal(legal, bid_code(12, t))) return a;
    return aces >= 1 ? if_legal(legal, bid_code(11, t)) : 0;
  }
  int extra = p.holds_jack || p.holds_nine;
  for (int x = 0; x < 4; ++x)
    if (x != t && holds(hand, x, kAce)) extra += 1 + holds(hand, x, kTen);
  return extra >= 1 && std::min(v + extra, 12) > v ? if_legal(legal, bid_code(12, t)) : 0;
}

int overcall(CardSet hand, int v, int u, uint64_t legal) {
  const int jump = std::min(v, 10) + 2;
  if (jump > v)
    if (int a = first_legal(legal, jump, [&](int x) {
          const SuitProfile p = suit_profile(hand, x);
          return x != u && p.holds_jack && p.holds_nine && p.trump_count >= 3;
        }))
      return a;
  if (v > 10) return 0;
  return first_legal(legal, v + 1, [&](int x) {
    const SuitProfile p = suit_profile(hand, x);
    const bool by_jack =
        p.holds_jack && (p.trump_count >= 3 || (p.trump_count == 2 && side_aces(hand, x) >= 1));
    const bool by_nine =
        p.holds_nine && (p.trump_count >= 4 || (p.trump_count == 3 && p.holds_king_queen));
    return x != u && (by_jack || by_nine);
  });
}

}  // namespace

int vilo_bid(const GameState& s) {
  if (s.bid_coinche != 0) return kPass;
  const int seat = s.current_player;
  const CardSet hand = s.hands[seat];
  const uint64_t legal = legal_action_set(s);
  if (s.bid_value == 0) return opening(hand, s.pass_count, legal);
  if ((s.bid_player ^ seat) == 2) return support(s, hand, legal);
  if (((s.bid_player ^ seat) & 1) == 0) return kPass;
  if (coinche_pattern(hand, s.bid_suit, s.bid_value <= 10) && if_legal(legal, kCoinche))
    return kCoinche;
  return s.bid_value >= 13 ? kPass : overcall(hand, s.bid_value, s.bid_suit, legal);
}

}  // namespace mirtal
