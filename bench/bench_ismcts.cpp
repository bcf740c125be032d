// The information-set tree searches: worlds per second of each sampler, and the naive and
// smart searches at a 100 ms budget from the opening lead and with four tricks left, beside
// the oracle tree search on the true deals in the same run (its budget in one tree), and the
// same number of worlds searched alone (drawn beforehand), with the worst overrun of the budget.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "belief/card_beliefs.h"
#include "bench_timing.h"
#include "bid/eval/improved.h"
#include "engine/actions.h"
#include "engine/deal.h"
#include "engine/rng.h"
#include "play/heuristic_play.h"
#include "search/determinize.h"
#include "search/mcts.h"
#include "search/naive_ismcts.h"
#include "search/smart_ismcts.h"

using namespace mirtal;

namespace {

using bench::Clock;
using bench::ms_since;

constexpr int kPositions = 8;
constexpr uint32_t kBudgetMs = 100;
constexpr int kDrawsPerPosition = 20000;

struct Position {
  GameState state;
  std::array<CardBeliefs, kNumSeats> beliefs;
};

// Seeded deals bid by the default bidder (deals passed out are dealt again) and played by the
// heuristic policy up to `cards`, every seat's beliefs following every action.
std::vector<Position> positions(int cards, int count) {
  const uint8_t seed[32] = {11};
  Rng rng(seed);
  std::vector<Position> result;
  while (static_cast<int>(result.size()) < count) {
    Position p;
    p.state = random_deal(rng);
    for (int seat = 0; seat < kNumSeats; ++seat) p.beliefs[seat] = init_card_beliefs(p.state, seat);
    for (int played = 0;
         p.state.phase == kBidding || (p.state.phase == kPlaying && played < cards);) {
      const bool bidding = p.state.phase == kBidding;
      const int action = bidding ? default_bid(p.state) : heuristic_play(p.state);
      for (CardBeliefs& b : p.beliefs)
        update_card_beliefs(b, p.state, p.state.current_player, action);
      apply_action(p.state, action);
      played += !bidding;
    }
    if (p.state.phase == kPlaying) result.push_back(p);
  }
  return result;
}

// Each sampler over every position, timed five times: the median, as the machine is shared.
void measure_samplers(const char* stage, const std::vector<Position>& states) {
  constexpr int kRepeats = 5;
  Rng rng = Rng::from_seed(1);
  for (const bool weighted : {false, true}) {
    double ns_per_draw[kRepeats];
    int worlds = 0, draws = 0;
    for (double& ns : ns_per_draw) {
      const auto start = Clock::now();
      int repeat_draws = 0;
      for (const Position& p : states) {
        const int observer = p.state.current_player;
        const CardBeliefs weights = normalised_card_beliefs(p.beliefs[observer]);
        for (int i = 0; i < kDrawsPerPosition; ++i, ++repeat_draws)
          worlds += (weighted ? determinize_weighted(p.state, observer, weights.weights, rng)
                              : determinize_uniform(p.state, observer, rng))
                        .has_value();
      }
      ns = ms_since(start) * 1e6 / repeat_draws;
      draws += repeat_draws;
    }
    std::sort(ns_per_draw, ns_per_draw + kRepeats);
    const double ns = ns_per_draw[kRepeats / 2];
    const double success = static_cast<double>(worlds) / draws;
    std::printf(
        "%-17s %-8s sampler: %5.2fM worlds/s; %4.0f ns/draw (median of %d), %5.1f%% of draws give "
        "a world\n",
        stage, weighted ? "weighted" : "uniform", 1e3 / ns * success, ns, kRepeats,
        100.0 * success);
  }
}

struct SearchFigures {
  uint64_t worlds = 0, simulations = 0;
  double ms = 0.0, worst_overrun_ms = 0.0;
};

void print_figures(const char* stage, const char* name, const SearchFigures& f,
                   double oracle_rate) {
  const double rate = f.simulations / f.ms;
  std::printf(
      "%-17s %-6s(%u): %6.1f worlds/ms, %6.0f simulations/ms (%.2f x oracle), worst overrun %.2f "
      "ms\n",
      stage, name, kBudgetMs, f.worlds / f.ms, rate, rate / oracle_rate, f.worst_overrun_ms);
}

// Position by position, so that the machine's load falls on every figure alike: the naive
// and smart searches; the oracle on the true deal in one tree of its budget; and as many
// worlds as the naive search ran, drawn beforehand and searched alone.
void measure_searches(const char* stage, const std::vector<Position>& states) {
  Rng rng = Rng::from_seed(2);
  MctsTree tree = mcts_tree_new();
  const SearchBudget budget{kBudgetMs, SearchClock{}, InterruptCheck{}};
  SearchFigures naive, smart, oracle, alone;
  for (const Position& p : states) {
    const int observer = p.state.current_player;
    const int cards = card_count(p.state.hands[observer]);
    const double budget_ms = static_cast<double>(hand_share_ms(kBudgetMs, cards));
    SmartRecord record = smart_record_new();
    record.beliefs = p.beliefs[observer];
    for (SearchFigures* f : {&naive, &smart}) {
      const auto start = Clock::now();
      const auto result = f == &naive ? naive_ismcts(p.state, tree, budget, rng)
                                      : smart_ismcts(p.state, record, budget, rng);
      const double ms = ms_since(start);
      f->ms += ms;
      f->worlds += result->worlds;
      f->simulations += result->root_visits;
      f->worst_overrun_ms = std::max(f->worst_overrun_ms, ms - budget_ms);
    }

    auto start = Clock::now();
    oracle.simulations +=
        mcts_search(tree, p.state,
                    MctsParams{kBudgetMs * kOracleSimulationsPerMs, kOracleExploration})
            .root_visits;
    oracle.ms += ms_since(start);

    std::vector<GameState> worlds;
    while (worlds.size() < naive.worlds - alone.worlds)
      if (const auto world = determinize_uniform(p.state, observer, rng)) worlds.push_back(*world);
    const MctsParams params{ismcts_simulations_per_world(cards), kOracleExploration};
    start = Clock::now();
    for (const GameState& world : worlds)
      alone.simulations += mcts_search(tree, world, params).root_visits;
    alone.ms += ms_since(start);
    alone.worlds += worlds.size();
  }
  const double oracle_rate = oracle.simulations / oracle.ms,
               alone_rate = alone.simulations / alone.ms;
  std::printf(
      "%-17s oracle(%u): %6.0f simulations/ms in one tree; the worlds alone, drawn "
      "beforehand: %6.0f simulations/ms\n",
      stage, kBudgetMs, oracle_rate, alone_rate);
  print_figures(stage, "naive", naive, oracle_rate);
  print_figures(stage, "smart", smart, oracle_rate);
  std::printf("%-17s naive and smart at %.2f and %.2f x the worlds searched alone\n", stage,
              naive.simulations / naive.ms / alone_rate, smart.simulations / smart.ms / alone_rate);
}

}  // namespace

int main() {
  const struct {
    const char* name;
    int cards_played;
  } stages[] = {{"opening lead", 0}, {"after two tricks", 8}, {"four tricks left", 16}};
  for (const auto& stage : stages)
    measure_samplers(stage.name, positions(stage.cards_played, kPositions));
  for (const auto& stage : stages)
    if (stage.cards_played != 8)
      measure_searches(stage.name, positions(stage.cards_played, kPositions));
}
