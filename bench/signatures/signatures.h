// The benchmarks' signatures: a fixed, seeded piece of each benchmark's work reduced to one
// number. A change in what the engine, the solver, the tree search or a bidder does moves its
// signature; the C++ tests pin each value, so a change must be meant (say why in the commit
// that pins the new value). The benchmarks print the same numbers from the same functions.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/state.h"

namespace mirtal {

// Actions taken and the sum of both teams' scores over kEngineSignatureDeals seeded random
// deals, random bidding and random legal play.
constexpr int kEngineSignatureDeals = 20'000;
struct EngineSignature {
  uint64_t actions = 0;
  uint64_t score_sum = 0;
};
EngineSignature engine_signature();

// Nodes of the full-window solve of the first four seeded opening leads under each trump.
uint64_t solver_signature();
// The seeded opening leads the solver's benchmark and signature solve: `deals` deals, each
// under the four trumps in turn.
std::vector<GameState> solver_opening_leads(int deals);

// FNV-1a of the oracle tree search's root visit counts from the seeded positions of its
// benchmark (opening lead and four tricks left) at a budget of 10 ms.
uint64_t mcts_signature();
// Seeded deals, each trump in turn bid at 80 by either side, played by the heuristic policy up
// to `cards_played`.
std::vector<GameState> mcts_positions(int cards_played);

// Every answer of a rule-based bidder over `positions` (`repeats` times over) folded in one
// number.
using Bidder = int (*)(const GameState&);
uint64_t bidder_signature(Bidder bidder, const std::vector<GameState>& positions, int repeats = 1);
// The position sets of the bidders' benchmark and signatures.
constexpr int kRandomAuctionDeals = 20'000, kAuctionSituationDeals = 5'000;
// Positions met while seeded random deals are bid at random (half the turns pass, so that
// auctions stay in the range where the rules have work to do).
std::vector<GameState> random_auction_positions(int deals);
// Every auction situation of seeded deals: for each seat, the opening after 0 to 3 passes, and
// a partner's or an opponent's bid of 80 to 130 in each suit.
std::vector<GameState> auction_situations(int deals);

}  // namespace mirtal
