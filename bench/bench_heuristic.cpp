// Cost of one heuristic_play call over positions from every stage of random deals.
#include <chrono>
#include <cstdio>
#include <vector>

#include "engine/deal.h"
#include "engine/play.h"
#include "engine/rng.h"
#include "engine/setup.h"
#include "engine/state.h"
#include "play/heuristic_play.h"

using namespace mirtal;

namespace {

// Every position met while random deals under random contracts are played out by the
// policy itself, as in the searches' play-outs.
std::vector<GameState> positions(size_t deals) {
  const uint8_t seed[32] = {7};
  Rng rng(seed);
  std::vector<GameState> result;
  for (size_t i = 0; i < deals; ++i) {
    GameState state = random_deal(rng);
    set_contract(state, static_cast<int>(rng.below(4)), 80 + 10 * static_cast<int>(rng.below(9)),
                 static_cast<int>(rng.below(2)), 0);
    start_play(state);
    while (state.phase == kPlaying) {
      result.push_back(state);
      play_card(state, heuristic_play(state));
    }
  }
  return result;
}

template <typename Call>
double ns_per_call(const std::vector<GameState>& states, int rounds, Call call, unsigned& sink) {
  const auto start = std::chrono::steady_clock::now();
  for (int r = 0; r < rounds; ++r)
    for (const GameState& state : states) sink += static_cast<unsigned>(call(state));
  const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
  return elapsed.count() / (static_cast<double>(states.size()) * rounds);
}

}  // namespace

int main() {
  // Few enough positions to stay in cache, as a search's own copies do.
  const std::vector<GameState> states = positions(100);
  constexpr int kRounds = 2000;
  unsigned sink = 0;
  const double legal = ns_per_call(states, kRounds, legal_plays, sink);
  const double heuristic = ns_per_call(states, kRounds, heuristic_play, sink);
  const double playout = ns_per_call(
      states, kRounds / 10,
      [](GameState state) {
        while (state.phase == kPlaying) play_card(state, heuristic_play(state));
        return state.points[0];
      },
      sink);
  std::printf("positions: %zu\n", states.size());
  std::printf("legal_plays ns/call: %.1f\n", legal);
  std::printf("heuristic_play ns/call: %.1f\n", heuristic);
  std::printf("play-out to the end ns/position: %.1f\n", playout);
  std::printf("checksum: %u\n", sink);
}
