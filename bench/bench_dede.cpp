// Worlds solved per second by the sampled double-dummy search at a 100 ms budget, from the
// opening lead, after two tricks and with four tricks left, with one table per observer and
// with one table shared by the four; the cost of every root card's exact value against
// one full-window solve of the same worlds; how far a timed search from the opening lead
// runs past its share of the budget (a world still being solved at the deadline is stopped);
// and, for the search that plays for the deal score, what a world costs by cards left in
// each of its valuations.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "bench_timing.h"
#include "engine/deal.h"
#include "engine/play.h"
#include "engine/rng.h"
#include "engine/setup.h"
#include "play/heuristic_play.h"
#include "search/dd/solver.h"
#include "search/dede.h"
#include "search/score_dd.h"

using namespace mirtal;

namespace {

using bench::Clock;
using bench::ms_since;

constexpr int kPositions = 24;
constexpr uint32_t kBudgetMs = 100;
constexpr int kWorldsTimed = 200;

struct Position {
  GameState state;
  std::array<DedeRecord, kNumSeats> records;
};

// Seeded deals, each trump in turn bid at 80 by either side, played by the heuristic policy
// up to `cards` with every seat's beliefs following the play.
std::vector<Position> positions(int cards) {
  const uint8_t seed[32] = {7};
  Rng rng(seed);
  std::vector<Position> result;
  while (static_cast<int>(result.size()) < kPositions) {
    Position p;
    p.state = random_deal(rng);
    const int i = static_cast<int>(result.size());
    set_contract(p.state, i % 4, 80, i / 4 % 2, 0);
    start_play(p.state);
    for (int seat = 0; seat < kNumSeats; ++seat) dede_start_deal(p.records[seat], p.state, seat);
    for (int c = 0; c < cards; ++c) {
      const int card = heuristic_play(p.state);
      for (int seat = 0; seat < kNumSeats; ++seat)
        dede_record_action(p.records[seat], p.state, p.state.current_player, card);
      play_card(p.state, card);
    }
    if (card_count(legal_plays(p.state)) > 1) result.push_back(p);
  }
  return result;
}

struct Rate {
  uint64_t worlds = 0;
  double ms = 0;
  double per_second() const { return worlds / ms * 1000.0; }
};

// Worlds per second over every position, with each observer's own table and with one table
// for all, the two taking turns position by position so that the machine's load falls on both.
std::array<Rate, 2> worlds_per_second(std::vector<Position>& stage, Rng& rng) {
  std::array<DdTables, kNumSeats> own_tables;
  DdTables shared_table;
  std::array<Rate, 2> rates;
  for (size_t i = 0; i < stage.size(); ++i) {
    Position& p = stage[i];
    const int observer = p.state.current_player;
    for (int turn = 0; turn < 2; ++turn) {
      const int variant = (turn + static_cast<int>(i)) % 2;
      DdTables& tables = variant == 0 ? own_tables[observer] : shared_table;
      const Clock::time_point start = Clock::now();
      const auto result =
          dede_search(p.state, p.records[observer], tables, SearchBudget{kBudgetMs}, rng);
      rates[variant].worlds += result->worlds;
      rates[variant].ms += ms_since(start);
    }
  }
  return rates;
}

// Sampled worlds of the stage timed both ways: every root card's value, and the position's
// value alone.
void root_against_full_solve(const char* name, const std::vector<Position>& stage, Rng& rng) {
  std::vector<GameState> worlds;
  for (int i = 0; static_cast<int>(worlds.size()) < kWorldsTimed; ++i) {
    const GameState& s = stage[i % stage.size()].state;
    if (auto world = sampled_world(s, nullptr, rng)) worlds.push_back(*world);
  }
  DdTables tables;
  double root_ms = 0, full_ms = 0;
  std::vector<double> ratios;
  for (const GameState& world : worlds) {
    Clock::time_point start = Clock::now();
    dd_solve_root(world, tables);
    const double root = ms_since(start);
    start = Clock::now();
    tables.clear();
    dd_search(world, kDdMinValue, kDdMaxValue, tables);
    const double full = ms_since(start);
    root_ms += root;
    full_ms += full;
    ratios.push_back(root / full);
  }
  std::sort(ratios.begin(), ratios.end());
  std::printf(
      "%s: dd_solve_root %.3f ms, full-window solve %.3f ms per world (%d worlds): "
      "%.2fx in total, median %.2fx\n",
      name, root_ms / worlds.size(), full_ms / worlds.size(), kWorldsTimed, root_ms / full_ms,
      ratios[ratios.size() / 2]);
}

// Elapsed time over the hand's share of the budget, searches from the opening lead.
void deadline_overrun(std::vector<Position>& stage, uint32_t budget_ms, Rng& rng) {
  constexpr int kRounds = 10;
  DdTables tables;
  std::vector<double> ratios;
  uint64_t worlds = 0;
  for (int round = 0; round < kRounds; ++round)
    for (Position& p : stage) {
      const int observer = p.state.current_player;
      const double share =
          static_cast<double>(hand_share_ms(budget_ms, card_count(p.state.hands[observer])));
      const Clock::time_point start = Clock::now();
      worlds +=
          dede_search(p.state, p.records[observer], tables, SearchBudget{budget_ms}, rng)->worlds;
      ratios.push_back(ms_since(start) / share);
    }
  std::sort(ratios.begin(), ratios.end());
  std::printf(
      "opening lead, action_dede(%u), %zu searches: elapsed / share median %.3fx, p99 "
      "%.3fx, max %.3fx; %.2f worlds per search\n",
      budget_ms, ratios.size(), ratios[ratios.size() / 2], ratios[ratios.size() * 99 / 100],
      ratios.back(), static_cast<double>(worlds) / ratios.size());
}

// What the card a world's cheap valuation chooses loses in that world against its best
// card, both valued by the score of their exact values: the valuation's bias, sampling aside.
double regret_in_own_world(const std::vector<Position>& stage, WorldValuation cheap,
                           DdTables& tables, Rng& rng) {
  double regret = 0;
  for (const Position& p : stage) {
    std::optional<GameState> drawn;
    while (!drawn) drawn = sampled_world(p.state, nullptr, rng);
    const GameState& world = *drawn;
    DedeRecord seeing;
    seeing.beliefs = CardBeliefs{};
    for (int seat = 0; seat < kNumSeats; ++seat)
      for (CardSet c = world.hands[seat]; c; c &= c - 1)
        seeing.beliefs->weights[seat][lowest_card(c)] = 1;
    ScoreDdParams params;
    params.worlds = 1;
    params.solve_from_cards = 0;
    params.before_solving = cheap;
    const int chosen = score_dd_search(world, seeing, tables, params, rng, {})->best_card;
    params.solve_from_cards = 32;
    const ScoreDdResult exact = *score_dd_search(world, seeing, tables, params, rng, {});
    const int sign = team_of(world.current_player) == 0 ? 1 : -1;
    float best = -1e9f, of_chosen = 0;
    for (int i = 0; i < exact.count; ++i) {
      best = std::max(best, sign * exact.cards[i].score);
      if (exact.cards[i].card == chosen) of_chosen = sign * exact.cards[i].score;
    }
    regret += best - of_chosen;
  }
  return regret / static_cast<double>(stage.size());
}

// What a world costs the score-playing search by cards left, in each valuation, and what
// the cheap ones lose in their own worlds: where solving becomes affordable.
void world_cost_by_cards_left(Rng& rng) {
  constexpr WorldValuation kValuations[] = {WorldValuation::kSolved, WorldValuation::kPlayedOut,
                                            WorldValuation::kContractSolved};
  std::printf(
      "cards left: us per world solved / played out / contract solved, and the score "
      "points the last two lose in their own world (%d positions each)\n",
      kPositions);
  DdTables tables;
  for (int played = 0; played <= 24; played += 4) {
    std::vector<Position> stage = positions(played);
    double us[3] = {};
    uint64_t worlds[3] = {};
    for (Position& p : stage)
      for (int v = 0; v < 3; ++v) {
        ScoreDdParams params;
        params.worlds = v == 1 ? 2000 : 20;
        params.solve_from_cards = v == 0 ? 32 : 0;
        params.before_solving = kValuations[v];
        const Clock::time_point start = Clock::now();
        const auto result =
            score_dd_search(p.state, p.records[p.state.current_player], tables, params, rng, {});
        us[v] += 1000 * ms_since(start);
        worlds[v] += result->worlds;
      }
    std::printf("%2d: %9.2f / %6.2f / %8.2f us; lose %5.1f / %5.1f\n", 32 - played,
                us[0] / worlds[0], us[1] / worlds[1], us[2] / worlds[2],
                regret_in_own_world(stage, kValuations[1], tables, rng),
                regret_in_own_world(stage, kValuations[2], tables, rng));
  }
}

}  // namespace

int main() {
  const struct {
    const char* name;
    int cards_played;
  } stages[] = {{"opening lead", 0}, {"after two tricks", 8}, {"four tricks left", 16}};
  const uint8_t seed[32] = {11};
  Rng rng(seed);
  std::vector<Position> leads = positions(0);
  for (uint32_t budget_ms : {10u, 3u}) deadline_overrun(leads, budget_ms, rng);
  for (const auto& stage : stages) {
    std::vector<Position> states = positions(stage.cards_played);
    const std::array<Rate, 2> rates = worlds_per_second(states, rng);
    std::printf(
        "%s, action_dede(%u): %.0f worlds/s with a table per observer, "
        "%.0f with one shared\n",
        stage.name, kBudgetMs, rates[0].per_second(), rates[1].per_second());
    root_against_full_solve(stage.name, states, rng);
  }
  world_cost_by_cards_left(rng);
}
