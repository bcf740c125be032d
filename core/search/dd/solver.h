// Double-dummy solver: best play of both teams with all four hands known. The value of a
// position is the trick points NS holds when the deal is over; NS maximises it, EW minimises.
#pragma once

#include <array>
#include <cstdint>

#include "engine/state.h"
#include "search/dd/dd_moves.h"
#include "search/dd/dd_table.h"

namespace mirtal {

constexpr int kDdMinValue = 0;
constexpr int kDdMaxValue = kCapotPoints;  // NS takes all eight tricks

// Value of a Playing or Done state within the window (alpha, beta), fail-soft: a result at or
// below alpha is an upper bound, at or above beta a lower bound, in between exact. `tables`
// must have been cleared since the deal or the trump last changed.
int dd_search(const GameState& state, int alpha, int beta, DdTables& tables);

struct DdRootEntry {
  uint8_t card;
  int16_t value;
};

struct DdRootResult {
  DdRootEntry entries[8];  // in search order
  uint8_t count;
  uint8_t best_card;  // first card in search order with the best value for the seat to move
};

// Exact value of every legal card of the seat to move (Playing state), the cards in the
// order the search tries them; clears `tables`, then shares it among the cards. A card
// equivalent to a stronger one (reduce_equivalent_cards) takes its value unsearched.
DdRootResult dd_solve_root(const GameState& state, DdTables& tables);

// A position's key: a hash of its played cards, its trick (cards, leader, count) and NS's
// tricks. It leaves the hands out, so positions of different deals or trumps must not share a
// table generation. The table files a trick start under the key of its played set's
// representative (DdLowCards) and of NS's tricks reduced to what the scoring tells apart.
uint64_t dd_position_key(const GameState& state);

// The card a perfect player would play: the first in search order with the best value for
// the team to move (Playing state); clears `tables`.
int dd_best_card(const GameState& state, DdTables& tables);

// Whether NS can win at least one trick whatever EW play, from a Playing state where NS has
// won none yet; clears `tables`.
bool dd_ns_can_win_a_trick(const GameState& state, DdTables& tables);

// Final trick points [NS, EW] of the deal in `state`'s hands under best play, for each trump
// suit 0..3, the seat after the dealer leading. NS's value is solved; EW's is 0 when NS takes
// every trick, 252 when EW can take every trick, else 162 minus NS's. Meaningful for full hands.
std::array<std::array<int, 2>, 4> dd_solve_all_suits(const GameState& state, DdTables& tables);

// The deal of `state`'s hands and dealer at its first lead, with `trump` as the trump suit.
GameState dd_fresh_deal(const GameState& state, int trump);

}  // namespace mirtal
