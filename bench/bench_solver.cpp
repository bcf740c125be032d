// Double-dummy solves of seeded deals: the full-window solve from the opening lead that
// solve_all_suits runs per trump, the oracle's choice of first card, many small solves of the
// last four tricks (as a sampling search solves its worlds), and every root card's value
// against one full-window solve of the same position, and what those values would cost a
// search that knew them beforehand.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/deal.h"
#include "engine/play.h"
#include "engine/rng.h"
#include "search/dd/dd_moves.h"
#include "search/dd/solver.h"
#include "signatures.h"

using namespace mirtal;

namespace {

constexpr int kDefaultDeals = 500;
int deals = kDefaultDeals;  // a first argument solves fewer, for quick comparisons
constexpr int kSmallSolves = 10000;
constexpr int kSmallSolveTricks = 4;  // tricks left in a small solve
constexpr int kRootDeals = 100;       // opening leads compared root against full solve

struct Sample {
  double ms;
  uint64_t nodes;
};

Rng bench_rng(uint8_t seed_byte) {
  uint8_t seed[32] = {};
  seed[0] = seed_byte;
  return Rng(seed);
}

// Times one solve (emptying the table included).
template <typename Solve>
Sample timed(DdTables& tables, const GameState& s, Solve solve) {
  const auto start = std::chrono::steady_clock::now();
  tables.nodes = 0;
  solve(s);
  const std::chrono::duration<double, std::milli> ms = std::chrono::steady_clock::now() - start;
  return Sample{ms.count(), tables.nodes};
}

template <typename Solve>
std::vector<Sample> run(DdTables& tables, const std::vector<GameState>& positions, Solve solve) {
  std::vector<Sample> samples;
  for (const GameState& s : positions) samples.push_back(timed(tables, s, solve));
  return samples;
}

// Two solvers by turns on each position, so that both meet the same machine load.
struct Paired {
  std::vector<Sample> first, second;
};

template <typename First, typename Second>
Paired run_paired(DdTables& tables, const std::vector<GameState>& positions, First first,
                  Second second) {
  Paired samples;
  for (const GameState& s : positions) {
    samples.first.push_back(timed(tables, s, first));
    samples.second.push_back(timed(tables, s, second));
  }
  return samples;
}

// Seeded deals (trump by turns) played at random to the start of the trick that leaves
// `tricks_left` tricks.
std::vector<GameState> trick_starts(int count, int tricks_left) {
  Rng rng = bench_rng(7);
  std::vector<GameState> positions;
  for (int i = 0; i < count; ++i) {
    GameState s = dd_fresh_deal(random_deal(rng), i % 4);
    while (s.completed_tricks() < 8 - tricks_left) play_card(s, random_member(rng, legal_plays(s)));
    positions.push_back(s);
  }
  return positions;
}

template <typename T>
T percentile(std::vector<T> values, double q) {
  std::sort(values.begin(), values.end());
  return values[static_cast<size_t>(q * (values.size() - 1) + 0.5)];
}

struct Totals {
  double ms = 0;
  uint64_t nodes = 0;
};

Totals totals(const std::vector<Sample>& samples) {
  Totals t;
  for (const Sample& s : samples) {
    t.ms += s.ms;
    t.nodes += s.nodes;
  }
  return t;
}

void report(const char* name, const std::vector<Sample>& samples) {
  std::vector<double> ms;
  std::vector<uint64_t> nodes;
  for (const Sample& s : samples) {
    ms.push_back(s.ms);
    nodes.push_back(s.nodes);
  }
  const Totals total = totals(samples);
  for (double q : {0.5, 0.9, 0.99})
    std::printf("%s p%02.0f: %.3f ms, %llu nodes\n", name, q * 100, percentile(ms, q),
                static_cast<unsigned long long>(percentile(nodes, q)));
  std::printf("%s max: %.3f ms; mean %.3f ms, %llu nodes over %zu solves\n", name,
              percentile(ms, 1.0), total.ms / samples.size(),
              static_cast<unsigned long long>(total.nodes / samples.size()), samples.size());
}

// Microseconds: small solves are too short for milliseconds to read well.
void report_small(const char* name, const std::vector<Sample>& samples) {
  std::vector<double> us;
  for (const Sample& s : samples) us.push_back(s.ms * 1000);
  const Totals total = totals(samples);
  std::printf("%s: median %.2f us, mean %.2f us, %.1f nodes per solve over %zu solves\n", name,
              percentile(us, 0.5), total.ms * 1000 / samples.size(),
              static_cast<double>(total.nodes) / samples.size(), samples.size());
}

void report_ratio(const char* name, const std::vector<Sample>& root,
                  const std::vector<Sample>& full) {
  const Totals r = totals(root), f = totals(full);
  std::printf("%s: every root card %.2fx the time of one full-window solve (%.2fx the nodes)\n",
              name, r.ms / f.ms, static_cast<double>(r.nodes) / f.nodes);
}

// The nodes it takes to find every root card's value when the values are known beforehand:
// the best card by a full-window search, each other card the reduction keeps by a window of
// `margin` points either side of its value, in one table; a margin of 0 stands for the two
// null-window tests at the value, the least any search for the values can do with.
uint64_t nodes_knowing_values(DdTables& tables, const GameState& s, int margin) {
  const DdRootResult values = dd_solve_root(s, tables);
  const CardSet searched = reduce_equivalent_cards(s, legal_plays(s));
  tables.clear();
  tables.nodes = 0;
  const auto search_after = [&](int card, int alpha, int beta) {
    GameState next = s;
    play_card(next, card);
    dd_search(next, alpha, beta, tables);
  };
  search_after(values.best_card, kDdMinValue, kDdMaxValue);
  for (int i = 0; i < values.count; ++i) {
    const int card = values.entries[i].card, value = values.entries[i].value;
    if (card == values.best_card || !contains(searched, card)) continue;
    if (margin == 0) {
      search_after(card, value - 1, value);
      search_after(card, value, value + 1);
    } else {
      search_after(card, value - 1 - margin, value + 1 + margin);
    }
  }
  return tables.nodes;
}

void report_known_values(const char* name, DdTables& tables,
                         const std::vector<GameState>& positions, const std::vector<Sample>& full) {
  const double full_nodes = static_cast<double>(totals(full).nodes);
  std::printf("%s, every root card's value known beforehand, in nodes of one full-window solve:",
              name);
  for (int margin : {0, 2, 8}) {
    uint64_t nodes = 0;
    for (const GameState& s : positions) nodes += nodes_knowing_values(tables, s, margin);
    if (margin == 0)
      std::printf(" proved %.2fx", nodes / full_nodes);
    else
      std::printf(", searched within %d points %.2fx", margin, nodes / full_nodes);
  }
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) deals = std::max(std::atoi(argv[1]), 1);
  DdTables tables;
  const auto full_solve = [&](const GameState& s) {
    tables.clear();
    dd_search(s, kDdMinValue, kDdMaxValue, tables);
  };
  const auto root_solve = [&](const GameState& s) { dd_solve_root(s, tables); };

  const std::vector<GameState> leads = solver_opening_leads(deals);
  const std::vector<Sample> solves = run(tables, leads, full_solve);
  const std::vector<Sample> oracle =
      run(tables, leads, [&](const GameState& s) { dd_best_card(s, tables); });
  report("solve", solves);
  report("oracle first card", oracle);
  std::printf("signature: %llu nodes (first 4 deals x 4 trumps)\n",
              static_cast<unsigned long long>(solver_signature()));

  const std::vector<GameState> small = trick_starts(kSmallSolves, kSmallSolveTricks);
  const Paired small_solves = run_paired(tables, small, full_solve, root_solve);
  report_small("last four tricks, full-window solve", small_solves.first);
  report_small("last four tricks, every root card", small_solves.second);
  report_ratio("last four tricks", small_solves.second, small_solves.first);
  report_known_values("last four tricks", tables, small, small_solves.first);

  const std::vector<GameState> root_leads(
      leads.begin(), leads.begin() + std::min<size_t>(leads.size(), 4 * kRootDeals));
  const Paired lead_solves = run_paired(tables, root_leads, full_solve, root_solve);
  report_ratio("opening lead", lead_solves.second, lead_solves.first);
  report_known_values("opening lead", tables, root_leads, lead_solves.first);
}
