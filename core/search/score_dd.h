// Sampled double-dummy search that plays for the deal score: each card of each sampled world
// is valued by what the contract's scoring makes of its double-dummy trick points (made or
// failed, belote, capot, coinche), not by the trick points themselves. While many cards remain
// and a world's exact solve is slow, each world is instead valued cheaply, by heuristic
// play-outs of every legal card, so that far more worlds are seen in the same time.
#pragma once

#include <cstdint>
#include <optional>

#include "base/interrupt.h"
#include "engine/rng.h"
#include "engine/state.h"
#include "search/dd/dd_table.h"
#include "search/dede.h"
#include "search/search_budget.h"

namespace mirtal {

// How the cards of one world are valued.
enum class WorldValuation : uint8_t {
  kSolved,     // exact double-dummy value of every legal card
  kPlayedOut,  // a heuristic play-out (all four hands seen) after every legal card
  // Whether each card makes the contract solved exactly (a null-window search at the
  // target), the points beyond the target (or short of it) from a heuristic play-out.
  kContractSolved,
};

constexpr int kSolveWhenAffordable = -1;
constexpr int kWorldsWorthSolving = 12;

// What a search may spend, and how it values and weighs the worlds.
struct ScoreDdParams {
  uint32_t time_ms = 0;  // for a full hand, each card's share as dede takes it; 0: no limit
  uint32_t worlds = 0;   // worlds valued at most; 0: no limit (one of the two must be set)
  // Worlds are solved exactly from this many cards left in all hands down; above it they
  // are played out. kSolveWhenAffordable: solved when the time budget pays for
  // kWorldsWorthSolving solves at the cost measured for the cards left (from 24 cards left
  // under a count budget alone).
  int solve_from_cards = kSolveWhenAffordable;
  WorldValuation before_solving = WorldValuation::kPlayedOut;  // above that many cards left
  SearchClock clock;  // the deadline's clock
  // Below 1: each world weighted by the likelihood of the play so far in it
  // (play_likelihood), with this factor for each card the model would not have chosen.
  double play_miss = 1;
};

struct ScoreDdResult {
  DedeCardScore cards[8];  // ascending card order; score = (weighted) mean NS score minus EW
  uint8_t count;           // 0 once the deal is over
  uint64_t worlds;         // worlds valued
  uint8_t best_card;
  WorldValuation valuation;
};

int cards_left(const GameState& state);

// Milliseconds a world's exact solve of every legal card takes with `cards` left in all hands.
double solve_ms(int cards);

// NS's deal score minus EW's when a deal played out from `world` ends with NS holding
// `ns_points` trick points: the contract made or failed, each team's belote as the world's
// honours give it (all cards are played, so a seat that holds both honours shows them), and
// a score of 0 or 252 read as one team taking every trick.
int score_difference(const GameState& world, int ns_points);

// Chooses a card for the seat to move, as dede_search does, from the beliefs of `record`,
// until the first of the two budgets is spent, each world weighted as `params.play_miss`
// says. The deadline holds: a world whose solve runs past it is stopped through the
// solver's interrupt check and left out (a world is then played out instead, if none was
// valued). An interrupt from `interrupt` returns none and leaves `rng` as it found it.
std::optional<ScoreDdResult> score_dd_search(const GameState& state, DedeRecord& record,
                                             DdTables& tables, const ScoreDdParams& params,
                                             Rng& rng, const InterruptCheck& interrupt);

}  // namespace mirtal
