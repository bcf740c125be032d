#include "vec/deal_batch.h"

#include <algorithm>
#include <exception>
#include <thread>

#include "engine/actions.h"
#include "engine/deal.h"
#include "engine/play_observation.h"
#include "engine/scoring.h"

namespace mirtal {

namespace {

uint64_t mix(uint64_t z) {  // splitmix64's finaliser
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

bool learner_moves(const BatchConfig& config, const GameState& state) {
  if (!(config.learner_seats >> state.current_player & 1)) return false;
  return state.phase == kPlaying || config.learner_bids;
}

void start_deal(const BatchConfig& config, DealSlot& slot, size_t index) {
  slot.deal_seed = batch_deal_seed(config.seed, index, slot.deals_started++);
  slot.rng = Rng::from_seed(slot.deal_seed);
  slot.state = random_deal(slot.rng);
  slot.history.clear();
}

// The agents' moves until the learner is to move or the deal ends.
void play_agents(const BatchConfig& config, DealSlot& slot, AgentWorkspace& workspace) {
  AgentCall call{slot.rng, workspace, config.budget_ms};
  while (slot.state.phase != kDone && !learner_moves(config, slot.state)) {
    const SeatAgent& agent = slot.state.phase == kBidding ? *config.bidder : *config.player;
    step_recorded(slot.state, slot.history, agent.decide(slot.state, call));
  }
}

// A new deal brought to the learner's first decision; deals the learner has no part in
// (four passes with the learner not bidding) are passed over.
void next_deal(DealBatch& batch, size_t index, AgentWorkspace& workspace) {
  DealSlot& slot = batch.slots[index];
  do {
    start_deal(batch.config, slot, index);
    play_agents(batch.config, slot, workspace);
  } while (slot.state.phase == kDone);
}

// Runs `work(slot index, workspace)` for every slot, each thread over its own run of slots;
// the first exception a thread meets is rethrown once all have stopped.
template <class Work>
void for_each_slot(DealBatch& batch, Work work) {
  const size_t count = batch.slots.size(), threads = batch.workspaces.size();
  auto run = [&](size_t k) {
    for (size_t i = k * count / threads; i < (k + 1) * count / threads; ++i)
      work(i, batch.workspaces[k]);
  };
  if (threads == 1) return run(0);
  std::vector<std::exception_ptr> failures(threads);
  std::vector<std::thread> helpers;
  helpers.reserve(threads - 1);
  auto guarded_run = [&](size_t k) {
    try {
      run(k);
    } catch (...) {
      failures[k] = std::current_exception();
    }
  };
  for (size_t k = 1; k < threads; ++k) helpers.emplace_back(guarded_run, k);
  guarded_run(0);
  for (std::thread& helper : helpers) helper.join();
  for (const std::exception_ptr& failure : failures)
    if (failure) std::rethrow_exception(failure);
}

void write_row(const DealSlot& slot, size_t i, const BatchOutputs& out) {
  encode_play_observation(slot.state, slot.history, out.observations + i * kPlayObservationSize);
  int8_t* mask = out.masks + i * kNumActions;
  std::fill(mask, mask + kNumActions, int8_t{0});
  for (uint64_t legal = legal_action_set(slot.state); legal; legal &= legal - 1)
    mask[std::countr_zero(legal)] = 1;
  out.players[i] = static_cast<int8_t>(slot.state.current_player);
  out.deal_seeds[i] = slot.deal_seed;
}

// Zero-sum [NS, EW] rewards of a finished deal.
std::array<float, 2> zero_sum_rewards(const GameState& state, RewardKind kind) {
  const std::array<float, 2> team =
      kind == RewardKind::kOutcome ? deal_outcome(state) : final_rewards(state);
  return {team[0] - team[1], team[1] - team[0]};
}

}  // namespace

uint64_t batch_deal_seed(uint64_t seed, uint64_t slot, uint64_t number) {
  return mix(mix(mix(seed) ^ slot) + number) >> 1;
}

DealBatch make_deal_batch(const BatchConfig& config, size_t num_envs, size_t threads) {
  DealBatch batch{config, std::vector<DealSlot>(num_envs), {}};
  batch.workspaces.resize(std::clamp<size_t>(threads, 1, num_envs));
  for (DealSlot& slot : batch.slots) {
    slot.history.bids.reserve(kMaxBidRecords);
    slot.history.plays.reserve(kNumCards);
  }
  return batch;
}

void reset_batch(DealBatch& batch, const BatchOutputs& out) {
  for_each_slot(batch, [&](size_t i, AgentWorkspace& workspace) {
    batch.slots[i].deals_started = 0;
    next_deal(batch, i, workspace);
    write_row(batch.slots[i], i, out);
    out.rewards[i] = 0.0f;
    out.dones[i] = false;
    out.team_rewards[2 * i] = out.team_rewards[2 * i + 1] = 0.0f;
  });
}

long first_illegal_action(const DealBatch& batch, const int64_t* actions) {
  for (size_t i = 0; i < batch.slots.size(); ++i)
    if (actions[i] < 0 || actions[i] >= kNumActions ||
        !is_legal_action(batch.slots[i].state, static_cast<int>(actions[i])))
      return static_cast<long>(i);
  return -1;
}

void step_batch(DealBatch& batch, const int64_t* actions, const BatchOutputs& out) {
  for_each_slot(batch, [&](size_t i, AgentWorkspace& workspace) {
    DealSlot& slot = batch.slots[i];
    const int team = slot.state.current_player & 1;
    step_recorded(slot.state, slot.history, static_cast<int>(actions[i]));
    play_agents(batch.config, slot, workspace);
    const bool done = slot.state.phase == kDone;
    const std::array<float, 2> rewards =
        done ? zero_sum_rewards(slot.state, batch.config.reward) : std::array<float, 2>{};
    out.rewards[i] = rewards[team];
    out.dones[i] = done;
    out.team_rewards[2 * i] = rewards[0];
    out.team_rewards[2 * i + 1] = rewards[1];
    if (done) next_deal(batch, i, workspace);
    write_row(slot, i, out);
  });
}

}  // namespace mirtal
