// Random complete deals on one thread: the deal, random bidding, random legal play.
#include <chrono>
#include <cstdio>
#include <cstring>

#include "engine/actions.h"
#include "engine/deal.h"
#include "engine/rng.h"
#include "search/rollout.h"

using namespace mirtal;

namespace {

Rng bench_rng() {
  uint8_t seed[32];
  for (int i = 0; i < 32; ++i) seed[i] = static_cast<uint8_t>(i * 37 + 1);
  return Rng(seed);
}

}  // namespace

int main() {
  constexpr int kDeals = 2'000'000;

  // Signature: actions taken over the fixed seeded deals.
  Rng counter = bench_rng();
  uint64_t actions = 0, score_sum = 0;
  for (int i = 0; i < kDeals; ++i) {
    GameState s = random_deal(counter);
    for (; s.phase != kDone; ++actions) apply_action(s, random_member(counter, legal_action_set(s)));
  }

  Rng rng = bench_rng();
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kDeals; ++i) {
    GameState s = random_deal(rng);
    std::array<int16_t, 2> score;
    random_playout(s, rng, score);
    score_sum += static_cast<uint64_t>(score[0] + score[1]);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  std::printf("random complete deals per second: %.0f\n", kDeals / seconds);
  std::printf("nanoseconds per deal: %.1f\n", seconds * 1e9 / kDeals);
  std::printf("nanoseconds per action (deal included): %.2f\n", seconds * 1e9 / static_cast<double>(actions));
  std::printf("actions per deal: %.2f\n", static_cast<double>(actions) / kDeals);
  std::printf("signature: %llu actions, score sum %llu\n", static_cast<unsigned long long>(actions),
              static_cast<unsigned long long>(score_sum));
}
