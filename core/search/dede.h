// Sampled double-dummy search: the seat to move sees only its own hand, draws the hidden
// cards from what it believes, solves each world exactly and plays the card whose average
// value is best for its team.
#pragma once

#include <cstdint>
#include <optional>

#include "base/interrupt.h"
#include "belief/belief_net.h"
#include "belief/card_beliefs.h"
#include "engine/history.h"
#include "engine/rng.h"
#include "engine/state.h"
#include "search/dd/dd_table.h"
#include "search/determinize.h"
#include "search/search_budget.h"

namespace mirtal {

// What one observing seat keeps through a deal: the beliefs every action refines, and its copy
// of the belief network with the moves the network reads.
struct DedeRecord {
  std::optional<CardBeliefs> beliefs;
  std::optional<BeliefNet> network;
  // Started with the deal when the record holds its network then: a network that arrives in
  // the middle of a deal waits for the next one.
  std::optional<DealHistory> history;

  // The network when it can be used: it has seen the deal from its start.
  BeliefNet* ready_network() { return network && history ? &*network : nullptr; }
};

// Starts the record on a new deal (or a position reached without it): fresh beliefs, and a
// fresh history when the record holds a network.
void dede_start_deal(DedeRecord& record, const GameState& state, int observer);
// Brings the record up to date with one action of `actor`, given the state before it.
void dede_record_action(DedeRecord& record, const GameState& before, int actor, int action);

// A card that no world was solved for is scored as half the deal's points.
constexpr float kUnsolvedCardScore = kDealPoints / 2.0f;

struct DedeCardScore {
  uint8_t card;
  float score;  // average final NS trick points reached when the card is played
};

struct DedeResult {
  DedeCardScore cards[8];  // ascending card order; the solver's order for a single world
  uint8_t count;           // 0 once the deal is over
  uint64_t worlds;         // worlds solved
  uint8_t best_card;       // 0 once the deal is over
};

// The one world left when the beliefs put every hidden card on a single seat and those
// seats' hands come out at their true sizes; none otherwise.
std::optional<GameState> pinned_world(const GameState& state, const CardBeliefs& beliefs);

// The chances the record's observer draws worlds with: its network's, once ready, with the
// seats its beliefs rule out removed, else its beliefs normalised per card; false when the
// record has neither.
bool dede_weights(DedeRecord& record, const GameState& state, int observer, WorldWeights& weights);

// Chooses a card for the seat to move in a Playing state whose hands can be played out,
// solving worlds in `tables` until the budget is spent: its count of worlds, or its time, a
// world still being solved at the deadline being stopped and left out. A single legal card
// is answered at once; beliefs that leave one world solve it once; a finished deal has no
// card. Polls the budget's interrupt between worlds and lends it to the solver for the length
// of the search; an interrupted search returns none and leaves `rng` as it found it.
std::optional<DedeResult> dede_search(const GameState& state, DedeRecord& record, DdTables& tables,
                                      const SearchBudget& budget, Rng& rng);

}  // namespace mirtal
