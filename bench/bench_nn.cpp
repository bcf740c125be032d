// The networks on one thread: the card player's forward pass (H = 1024, D = 415) beside the
// fastest streaming read of the same bytes, and the time of each network decision as the Env
// methods make it. Each figure is the best of three medians taken in turns.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "belief/belief_net.h"
#include "belief/card_beliefs.h"
#include "bid/bid_net.h"
#include "bid/bid_obs.h"
#include "engine/actions.h"
#include "engine/deal.h"
#include "engine/history.h"
#include "engine/play_observation.h"
#include "nn/linear_kernels.h"
#include "play/dmc_net.h"

using namespace mirtal;

namespace {

Rng bench_rng(uint8_t salt) {
  uint8_t seed[32];
  for (int i = 0; i < 32; ++i) seed[i] = static_cast<uint8_t>(i * 37 + salt);
  return Rng(seed);
}

std::vector<float> random_floats(uint64_t count, uint8_t salt) {
  Rng rng = bench_rng(salt);
  std::vector<float> values(count);
  for (float& v : values) v = static_cast<float>(rng.next_u32() >> 8) * 0x1p-23f - 1.0f;
  return values;
}

// Median microseconds of `repeats` calls of `call`.
template <class Call>
double median_us(int repeats, Call call) {
  std::vector<double> times(repeats);
  for (double& t : times) {
    const auto start = std::chrono::steady_clock::now();
    call();
    t = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
  }
  std::nth_element(times.begin(), times.begin() + repeats / 2, times.end());
  return times[repeats / 2];
}

// Reads every float once in vectors of `Floats`, into `Sums` independent sums so that the loads,
// not the additions, set the pace: the least time any pass over the weights can take. Inlined
// into the callers below, each compiled for the vector width it reads with.
using Floats4 = float __attribute__((vector_size(16)));
using Floats8 = float __attribute__((vector_size(32)));
using Floats16 = float __attribute__((vector_size(64)));

template <class Vector, int Sums>
[[gnu::always_inline]] inline float stream_sum(const float* data, size_t count) {
  constexpr int Floats = sizeof(Vector) / sizeof(float);
  Vector sums[Sums] = {};
  const auto* vectors = reinterpret_cast<const Vector*>(data);
  const size_t whole = count / (Sums * Floats);
  for (size_t i = 0; i < whole; ++i)
    for (int k = 0; k < Sums; ++k) sums[k] += vectors[Sums * i + k];
  float total = 0.0f;
  for (int k = 0; k < Sums; ++k)
    for (int j = 0; j < Floats; ++j) total += sums[k][j];
  for (size_t i = whole * Sums * Floats; i < count; ++i) total += data[i];
  return total;
}

template <int Sums>
float stream_sse(const float* data, size_t count) {
  return stream_sum<Floats4, Sums>(data, count);
}
template <int Sums>
[[gnu::target("avx2")]] float stream_avx2(const float* data, size_t count) {
  return stream_sum<Floats8, Sums>(data, count);
}
template <int Sums>
[[gnu::target("avx512f")]] float stream_avx512(const float* data, size_t count) {
  return stream_sum<Floats16, Sums>(data, count);
}

using Stream = float (*)(const float*, size_t);

// The streaming reads of 4, 8 and 16 sums in vectors as wide as the widest kernel this processor
// runs.
std::vector<std::pair<int, Stream>> streams_for(int lane) {
  if (lane >= 16) return {{4, stream_avx512<4>}, {8, stream_avx512<8>}, {16, stream_avx512<16>}};
  if (lane >= 8) return {{4, stream_avx2<4>}, {8, stream_avx2<8>}, {16, stream_avx2<16>}};
  return {{4, stream_sse<4>}, {8, stream_sse<8>}, {16, stream_sse<16>}};
}

// A position in the play with its history, after `cards` random cards.
void play_position(Rng& rng, int cards, GameState& state, DealHistory& history) {
  for (;;) {
    state = random_deal(rng);
    history.clear();
    while (state.phase == kBidding)
      step_recorded(state, history, rng.below(3) ? 0 : random_member(rng, legal_action_set(state)));
    if (state.phase != kPlaying) continue;
    for (int i = 0; i < cards; ++i)
      step_recorded(state, history, random_member(rng, legal_action_set(state)));
    return;
  }
}

volatile float sink;

}  // namespace

int main() {
  constexpr int kRepeats = 400;

  // The card player at its usual size, and the same number of bytes read once.
  const DenseShape dmc_shape{kPlayObservationSize, 1024, 3, 32, false};
  const std::vector<float> dmc_floats = random_floats(dense_float_count(dmc_shape), 1);
  Outcome<DmcNet> dmc{DmcNet{*build_network(kDmcNetwork, dmc_floats, dmc_shape).value}, ""};
  AlignedFloats copy(dmc_floats.size());
  std::copy(dmc_floats.begin(), dmc_floats.end(), copy.data());
  const std::vector<float> input = random_floats(kPlayObservationSize, 2);
  const int lane = best_linear_kernel().lane;
  const auto streams = streams_for(lane);
  for (int i = 0; i < 20; ++i)
    sink = dmc.value->net.forward(input.data())[0] + streams[1].second(copy.data(), copy.size());
  // In turns, so that the load of the machine weighs on the forward pass and the floor alike.
  double forward = 1e30, stream = 1e30;
  int best_sums = 0;
  for (int round = 0; round < 3; ++round) {
    forward = std::min(
        forward, median_us(kRepeats, [&] { sink = dmc.value->net.forward(input.data())[0]; }));
    for (const auto& [sums, read] : streams) {
      const double time = median_us(kRepeats, [&] { sink = read(copy.data(), copy.size()); });
      if (time < stream) {
        stream = time;
        best_sums = sums;
      }
    }
  }
  std::printf("dense kernels this processor runs:");
  for (const LinearKernel* kernel : runnable_linear_kernels()) std::printf(" %s", kernel->name);
  std::printf("; chosen: %s, %d floats a vector\n", best_linear_kernel().name, lane);
  std::printf("card player forward, H=1024 D=415 (%.1f MB of weights), median: %.1f us\n",
              static_cast<double>(dmc_floats.size()) * 4 / 1e6, forward);
  std::printf(
      "streaming read of the same bytes (%d sums of %d floats), median: %.1f us (%.1f GB/s)\n",
      best_sums, lane, stream, static_cast<double>(dmc_floats.size()) * 4 / stream / 1e3);
  std::printf("forward / streaming read: %.2fx\n", forward / stream);
  constexpr int kBatch = 64;
  const std::vector<float> batch_inputs =
      random_floats(static_cast<uint64_t>(kPlayObservationSize) * kBatch, 7);
  const double batch = median_us(kRepeats / 8, [&] {
    sink = dmc.value->net.forward_rows(batch_inputs.data(), kPlayObservationSize, kBatch)[0];
  });
  std::printf(
      "the same network on a batch of %d, median: %.1f us, %.1f us per row (%.2fx one forward)\n",
      kBatch, batch, batch / kBatch, batch / kBatch / forward);

  // Decisions as the Env methods make them, over positions of a seeded deal stream.
  Rng rng = bench_rng(3);
  GameState state;
  DealHistory history;
  std::vector<std::pair<GameState, DealHistory>> plays, bids;
  for (int i = 0; i < 64; ++i) {
    play_position(rng, i % 28, state, history);
    plays.emplace_back(state, history);
    GameState bidding = random_deal(rng);
    DealHistory auction;
    for (int k = 0; k < i % 6 && bidding.phase == kBidding; ++k)
      step_recorded(bidding, auction, k % 2 ? 0 : random_member(rng, legal_action_set(bidding)));
    if (bidding.phase == kBidding) bids.emplace_back(bidding, auction);
  }
  size_t next = 0;
  const double dmc_decision = median_us(kRepeats, [&] {
    const auto& [s, h] = plays[next++ % plays.size()];
    sink = dmc_choose(*dmc.value, s, h).values[0];
  });
  const DenseShape slots_shape{411, 1024, 3, 32, true};
  Outcome<DmcNet> slots{
      DmcNet{
          *build_network(kDmcNetwork, random_floats(dense_float_count(slots_shape), 4), slots_shape)
               .value},
      ""};
  const double slot_decision = median_us(kRepeats, [&] {
    const auto& [s, h] = plays[next++ % plays.size()];
    sink = dmc_choose(*slots.value, s, h).values[0];
  });

  const DenseShape bid_shape{108, 512, 3, 43, true};
  Outcome<BidNet> bid{
      BidNet{*build_network(kBidNetwork, random_floats(dense_float_count(bid_shape), 5), bid_shape)
                  .value},
      ""};
  const double bid_decision = median_us(kRepeats, [&] {
    const auto& [s, h] = bids[next++ % bids.size()];
    alignas(64) float obs[kLargestBidObservation];
    nn_bid_observation(108, s, h, obs);
    sink = bid_net_forward(*bid.value, obs, legal_action_set(s)).values[0];
  });

  const DenseShape belief_shape{330, 512, 2, 96, false};
  Outcome<BeliefNet> belief{
      belief_net(*build_network(kBeliefNetwork, random_floats(dense_float_count(belief_shape), 6),
                                belief_shape)
                      .value),
      ""};
  const double belief_query = median_us(kRepeats, [&] {
    const auto& [s, h] = plays[next++ % plays.size()];
    const CardBeliefs beliefs = init_card_beliefs(s, s.current_player);
    float table[4][32];
    belief_weights(&*belief.value, &beliefs, s, h, s.current_player, true, table);
    sink = table[1][0];
  });

  std::printf("action_dmc_with_stats core, D=415 plain head: %.1f us per call\n", dmc_decision);
  std::printf("action_dmc_with_stats core, D=411 dueling head (suit slots): %.1f us per call\n",
              slot_decision);
  std::printf("action_bid_nn core, H=512, 3 blocks, dueling, D=108: %.1f us per call\n",
              bid_decision);
  std::printf("belief_weights, D=330, K=3, with card beliefs: %.1f us per call\n", belief_query);
}
