// Random complete deals on one thread: the deal, random bidding, random legal play.
#include <chrono>
#include <cstdio>
#include <cstring>

#include "engine/deal.h"
#include "engine/rng.h"
#include "search/rollout.h"
#include "signatures.h"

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

  const EngineSignature signature = engine_signature();
  uint64_t score_sum = 0;  // printed, so that the timed play-outs are not optimised away

  Rng rng = bench_rng();
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kDeals; ++i) {
    GameState s = random_deal(rng);
    std::array<int16_t, 2> score;
    random_playout(s, rng, score);
    score_sum += static_cast<uint64_t>(score[0] + score[1]);
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  std::printf("random complete deals per second: %.0f\n", kDeals / seconds);
  std::printf("nanoseconds per deal: %.1f\n", seconds * 1e9 / kDeals);
  const double actions_per_deal = static_cast<double>(signature.actions) / kEngineSignatureDeals;
  std::printf("nanoseconds per action (deal included): %.2f\n",
              seconds * 1e9 / (actions_per_deal * kDeals));
  std::printf("actions per deal: %.2f\n", actions_per_deal);
  std::printf("score sum of the timed deals: %llu\n", static_cast<unsigned long long>(score_sum));
  std::printf("signature: %llu actions, score sum %llu\n",
              static_cast<unsigned long long>(signature.actions),
              static_cast<unsigned long long>(signature.score_sum));
}
