// Information-set tree search for the seat to move without looking at the other hands:
// until the budget (worlds or time) runs out, sample a world the seat cannot tell from the true
// deal, run a short tree search on it, and add up the root visits per card over the worlds.
#pragma once

#include <cstdint>
#include <optional>

#include "base/interrupt.h"
#include "belief/card_beliefs.h"
#include "engine/rng.h"
#include "engine/state.h"
#include "search/determinize.h"
#include "search/mcts.h"
#include "search/search_budget.h"

namespace mirtal {

constexpr uint32_t kIsmctsIterationFactor = 50;  // simulations per world for a full hand

struct IsmctsVisits {
  uint8_t action;
  uint64_t visits;  // 64 bits: a long budget would wrap a 32-bit count
};

struct IsmctsResult {
  IsmctsVisits visits[kNumCards];  // one per legal card of the true state, ascending
  uint8_t count;
  uint64_t root_visits;  // the sum of the visits: worlds x simulations per world
  uint64_t worlds;
  // Most visits, the lower card on ties; the lowest legal card when no world was searched;
  // 0 when there is no legal card (the deal is over).
  uint8_t best_action;
};

// Simulations of each world's tree search for a hand of `cards`, at least 1.
uint32_t ismcts_simulations_per_world(int cards);

// The driver of both information-set searches, for the seat to move of a state in play.
// Worlds are drawn with `weights` (per-card normalised beliefs) when given, falling back to
// uniform worlds when that fails; uniform worlds otherwise; a failed draw is drawn again. A
// time budget reads the clock between worlds only; a count budget never reads it. Without a legal
// card it returns at once. Interrupted, it returns nothing and leaves `rng` as it was.
std::optional<IsmctsResult> ismcts_search(const GameState& state, MctsTree& tree,
                                          const SearchBudget& budget, Rng& rng,
                                          const WorldWeights* weights);

// Every world equally likely: only the hard facts (own hand, played cards, hand sizes, voids).
std::optional<IsmctsResult> naive_ismcts(const GameState& state, MctsTree& tree,
                                         const SearchBudget& budget, Rng& rng);

}  // namespace mirtal
