// Simulations per millisecond of the oracle tree search, from the opening lead and with
// four tricks left, and a signature of the root visit counts over fixed deals.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "engine/deal.h"
#include "engine/play.h"
#include "engine/rng.h"
#include "engine/setup.h"
#include "engine/state.h"
#include "play/heuristic_play.h"
#include "search/mcts.h"

using namespace mirtal;

namespace {

constexpr int kDeals = 4;

// Seeded deals, each trump in turn bid at 80 by either side, played by the heuristic
// policy up to `cards`.
std::vector<GameState> positions(int cards) {
  const uint8_t seed[32] = {42};
  Rng rng(seed);
  std::vector<GameState> result;
  for (int i = 0; i < kDeals; ++i) {
    GameState state = random_deal(rng);
    set_contract(state, i % 4, 80, i / 2 % 2, 0);
    start_play(state);
    for (int c = 0; c < cards; ++c) play_card(state, heuristic_play(state));
    result.push_back(state);
  }
  return result;
}

// FNV-1a over the root visit counts of every search.
void add_to_signature(uint64_t& signature, const MctsResult& result) {
  for (int i = 0; i < result.edge_count; ++i) {
    signature ^= result.edges[i].visits;
    signature *= 0x100000001B3ull;
  }
}

}  // namespace

int main() {
  const struct {
    const char* name;
    int cards_played;
  } stages[] = {{"opening lead", 0}, {"four tricks left", 16}};
  const uint32_t budgets_ms[] = {10, 20, 50, 100, 200};

  MctsTree tree = mcts_tree_new();
  uint64_t signature = 0xCBF29CE484222325ull;
  for (const auto& stage : stages) {
    const std::vector<GameState> states = positions(stage.cards_played);
    for (const uint32_t time_ms : budgets_ms) {
      const MctsParams params{time_ms * kOracleSimulationsPerMs, kOracleExploration};
      const auto start = std::chrono::steady_clock::now();
      for (const GameState& state : states) add_to_signature(signature, mcts_search(tree, state, params));
      const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
      std::printf("%s, t=%u: %.0f simulations/ms\n", stage.name, time_ms,
                  params.iterations * static_cast<double>(states.size()) / elapsed.count());
    }
  }
  std::printf("signature: %016llx\n", static_cast<unsigned long long>(signature));
}
