#include "search/dd/dd_bounds.h"

#include <algorithm>

#include "search/dd/dd_suits.h"

namespace mirtal {

namespace {

// Points of the trumps `mine` holds above every trump of `theirs` (strength-ordered bytes).
int master_trump_points(unsigned mine, unsigned theirs) {
  return kTrumpPointsOfStrengths[bits_above(mine, theirs)];
}

// What the leader's team surely adds by cashing the leader's own masters: first the trumps
// above every other trump, which the opponents must follow with their weakest; then, suit by
// suit, the plain cards above every other card of their suit, for as many rounds as no
// opponent who still holds a trump can ruff. The masters' trump points are counted apart.
struct Cash {
  int points;  // opponents' trumps drawn, plain masters, opponents' forced plain cards
  int tricks;
};

Cash leader_cash(const DdPosition& s) {
  const int trump = s.trump;
  const int leader = s.leader;
  const int opponents[2] = {next_seat(leader), next_seat(partner_of(leader))};
  const CardSet mine = s.hands[leader];
  const CardSet others =
      s.hands[opponents[0]] | s.hands[opponents[1]] | s.hands[partner_of(leader)];

  const unsigned my_trumps = kByTrumpStrength[suit_byte(mine, trump)];
  const unsigned other_trumps = kByTrumpStrength[suit_byte(others, trump)];
  const int drawn_rounds = std::popcount(bits_above(my_trumps, other_trumps));
  Cash cash{0, drawn_rounds};
  int trumps_left[2];
  bool discarded[2];  // the opponent may have thrown cards of any suit away
  for (int i = 0; i < 2; ++i) {
    const unsigned theirs = kByTrumpStrength[suit_byte(s.hands[opponents[i]], trump)];
    const int count = std::popcount(theirs);
    cash.points += kTrumpPointsOfStrengths[lowest_bits(theirs, drawn_rounds)];
    trumps_left[i] = std::max(count - drawn_rounds, 0);
    discarded[i] = count < drawn_rounds;
  }
  for (int suit = 0; suit < 4; ++suit) {
    if (suit == trump) continue;
    const unsigned masters = bits_above(suit_byte(mine, suit), suit_byte(others, suit));
    if (!masters) continue;
    int rounds = std::popcount(masters);
    for (int i = 0; i < 2; ++i)
      if (trumps_left[i])
        rounds = std::min(rounds, card_count(s.hands[opponents[i]] & suit_mask(suit)));
    if (!rounds) continue;
    // The masters go from the top; a rival without trumps may throw his cards of the suit
    // away once he has discarded, so only a rival who has always followed is held to his.
    const unsigned led = masters & ~lowest_bits(masters, std::popcount(masters) - rounds);
    cash.points += kPlainPointsOfByte[led];
    for (int i = 0; i < 2; ++i) {
      const unsigned held = suit_byte(s.hands[opponents[i]], suit);
      if (!discarded[i]) cash.points += kPlainPointsOfByte[lowest_bits(held, rounds)];
      if (!trumps_left[i] && std::popcount(held) < rounds) discarded[i] = true;
    }
    cash.tricks += rounds;
  }
  return cash;
}

}  // namespace

DdBounds dd_sure_bounds(const DdPosition& s) {
  const int trump = s.trump;
  const unsigned ns = kByTrumpStrength[suit_byte(s.hands[0] | s.hands[2], trump)];
  const unsigned ew = kByTrumpStrength[suit_byte(s.hands[1] | s.hands[3], trump)];
  int ns_sure = master_trump_points(ns, ew);
  int ew_sure = master_trump_points(ew, ns);
  const Cash cash = leader_cash(s);
  const int remaining = 8 - s.completed();
  const bool leader_ns = team_of(s.leader) == 0;
  const bool takes_all = cash.tricks == remaining;
  (leader_ns ? ns_sure : ew_sure) += cash.points;
  // NS's share of the last-trick bonus: none when EW surely take every trick left.
  const int ns_bonus = !leader_ns && takes_all ? 0 : ns_last_trick_bonus(s);
  if (leader_ns && takes_all) ns_sure += ns_bonus;
  return DdBounds{s.points[0] + ns_sure, kCardPoints - s.points[1] - ew_sure + ns_bonus};
}

}  // namespace mirtal
