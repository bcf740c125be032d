// Simulations per millisecond of the oracle tree search, from the opening lead and with
// four tricks left, and the signature of its root visit counts.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "engine/state.h"
#include "search/mcts.h"
#include "signatures.h"

using namespace mirtal;

int main() {
  const struct {
    const char* name;
    int cards_played;
  } stages[] = {{"opening lead", 0}, {"four tricks left", 16}};
  const uint32_t budgets_ms[] = {10, 20, 50, 100, 200};

  MctsTree tree = mcts_tree_new();
  for (const auto& stage : stages) {
    const std::vector<GameState> states = mcts_positions(stage.cards_played);
    for (const uint32_t time_ms : budgets_ms) {
      const MctsParams params{time_ms * kOracleSimulationsPerMs, kOracleExploration};
      const auto start = std::chrono::steady_clock::now();
      for (const GameState& state : states) mcts_search(tree, state, params);
      const std::chrono::duration<double, std::milli> elapsed =
          std::chrono::steady_clock::now() - start;
      std::printf("%s, t=%u: %.0f simulations/ms\n", stage.name, time_ms,
                  params.iterations * static_cast<double>(states.size()) / elapsed.count());
    }
  }
  std::printf("signature: %016llx\n", static_cast<unsigned long long>(mcts_signature()));
}
