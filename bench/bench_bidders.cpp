// Cost of one call of each rule-based bidder over positions from random auctions, and a
// signature of their answers over the same fixed positions.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "bid/eval/improved.h"
#include "engine/bidding.h"
#include "engine/game.h"
#include "engine/rng.h"
#include "search/rollout.h"

using namespace mirtal;

namespace {

// Every auction position met while random deals are bid at random, half the turns passing
// so that auctions stay in the range where the rules have work to do.
std::vector<GameState> auction_positions(size_t deals) {
  const uint8_t seed[32] = {9};
  Rng rng(seed);
  std::vector<GameState> result;
  for (size_t i = 0; i < deals; ++i) {
    GameState state = random_deal(rng);
    while (state.phase == kBidding) {
      result.push_back(state);
      apply_bid(state, rng.below(2) ? kPass : random_member(rng, legal_bids(state)));
    }
  }
  return result;
}

int improved_v2_default(const GameState& state) { return improved_v2_bid(state, kImprovedV2DefL1); }

struct Bidder {
  const char* name;
  int (*bid)(const GameState&);
};

// One row per bidder.
constexpr Bidder kBidders[] = {
    {"improved_v2", improved_v2_default},
    {"improved_v1", improved_bid},
};

}  // namespace

int main() {
  const std::vector<GameState> states = auction_positions(20000);
  constexpr int kRounds = 20;
  std::printf("positions: %zu\n", states.size());
  for (const Bidder& bidder : kBidders) {
    // The signature folds in every answer, so it also keeps the timed calls from being elided.
    uint64_t signature = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < kRounds; ++r)
      for (const GameState& state : states) signature = signature * 31 + bidder.bid(state);
    const std::chrono::duration<double, std::nano> elapsed =
        std::chrono::steady_clock::now() - start;
    std::printf("%s ns/call: %.1f\n", bidder.name,
                elapsed.count() / (static_cast<double>(states.size()) * kRounds));
    std::printf("%s signature: %llu\n", bidder.name, static_cast<unsigned long long>(signature));
  }
}
