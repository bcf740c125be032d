// Double-dummy solves from the opening lead of seeded deals, under each trump suit: the
// full-window solve that solve_all_suits runs per suit, and the oracle's choice of first card.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/deal.h"
#include "search/solver.h"

using namespace mirtal;

namespace {

constexpr int kDefaultDeals = 500;
int deals = kDefaultDeals;  // a first argument solves fewer, for quick comparisons
constexpr int kSignatureDeals = 4;  // the first deals, as the solver test pins them

struct Sample {
  double ms;
  uint64_t nodes;
};

template <typename Solve>
std::vector<Sample> run(DdTables& tables, Solve solve) {
  uint8_t seed[32] = {};
  seed[0] = 42;
  Rng rng(seed);
  std::vector<Sample> samples;
  for (int i = 0; i < deals; ++i) {
    const GameState deal = random_deal(rng);
    for (int trump = 0; trump < 4; ++trump) {
      const GameState fresh = dd_fresh_deal(deal, trump);
      const auto start = std::chrono::steady_clock::now();
      tables.nodes = 0;
      solve(fresh);
      const std::chrono::duration<double, std::milli> ms = std::chrono::steady_clock::now() - start;
      samples.push_back(Sample{ms.count(), tables.nodes});
    }
  }
  return samples;
}

template <typename T>
T percentile(std::vector<T> values, double q) {
  std::sort(values.begin(), values.end());
  return values[static_cast<size_t>(q * (values.size() - 1) + 0.5)];
}

void report(const char* name, const std::vector<Sample>& samples) {
  std::vector<double> ms;
  std::vector<uint64_t> nodes;
  double total_ms = 0;
  uint64_t total_nodes = 0;
  for (const Sample& s : samples) {
    total_nodes += s.nodes;
    ms.push_back(s.ms);
    nodes.push_back(s.nodes);
    total_ms += s.ms;
  }
  for (double q : {0.5, 0.9, 0.99})
    std::printf("%s p%02.0f: %.3f ms, %llu nodes\n", name, q * 100, percentile(ms, q),
                static_cast<unsigned long long>(percentile(nodes, q)));
  std::printf("%s max: %.3f ms; mean %.3f ms, %llu nodes over %zu solves\n", name,
              percentile(ms, 1.0), total_ms / samples.size(),
              static_cast<unsigned long long>(total_nodes / samples.size()), samples.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) deals = std::max(std::atoi(argv[1]), kSignatureDeals);
  DdTables tables;
  const std::vector<Sample> solves = run(tables, [&](const GameState& s) {
    tables.clear();
    dd_search(s, kDdMinValue, kDdMaxValue, tables);
  });
  const std::vector<Sample> oracle =
      run(tables, [&](const GameState& s) { dd_best_card(s, tables); });
  report("solve", solves);
  report("oracle first card", oracle);
  uint64_t signature = 0;
  for (int i = 0; i < 4 * kSignatureDeals; ++i) signature += solves[i].nodes;
  std::printf("signature: %llu nodes (first %d deals x 4 trumps)\n",
              static_cast<unsigned long long>(signature), kSignatureDeals);
}
