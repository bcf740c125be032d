#include "search/dd_bounds.h"

namespace mirtal {

namespace {

// Trump rank positions from the strongest down.
constexpr int kTrumpRanksDown[8] = {kJack, kNine, kAce, kTen, kKing, kQueen, kEight, kSeven};

// Points of the trumps `mine` holds above every trump of `theirs`.
int master_trump_points(unsigned mine, unsigned theirs) {
  int points = 0;
  for (int rank : kTrumpRanksDown) {
    if ((theirs >> rank) & 1) break;
    if ((mine >> rank) & 1) points += kTrumpPoints[rank];
  }
  return points;
}

}  // namespace

DdBounds dd_sure_bounds(const GameState& s) {
  const int trump = s.contract.trump;
  const unsigned ns = suit_byte(s.hands[0] | s.hands[2], trump);
  const unsigned ew = suit_byte(s.hands[1] | s.hands[3], trump);
  const int bonus = s.tricks_won[1] == 0 ? 100 : 10;
  return DdBounds{s.points[0] + master_trump_points(ns, ew),
                  152 - s.points[1] - master_trump_points(ew, ns) + bonus};
}

}  // namespace mirtal
