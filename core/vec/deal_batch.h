// Many deals stepped together: a learner plays some seats of every deal, built-in agents the
// others, and a deal that ends is replaced at once by the next one of its slot.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/history.h"
#include "engine/rng.h"
#include "engine/state.h"
#include "vec/batch_networks.h"
#include "vec/seat_agents.h"

namespace mirtal {

constexpr int kNumActions = 43;

enum class RewardKind : uint8_t {
  kPoints,   // the team's deal score minus the other team's
  kOutcome,  // +1 won, -1 lost, 0 void or tie
};

struct BatchConfig {
  uint64_t seed;
  uint8_t learner_seats;  // bit s: the learner plays seat s
  bool learner_bids;      // else `bidder` bids for the learner's seats too
  const SeatAgent* player;
  const SeatAgent* bidder;
  uint32_t budget_ms;  // for the agents that take one
  uint32_t worlds;     // per card of the sampling searches; 0: `budget_ms` on the clock
  RewardKind reward;
  // The networks of the agents that are networks (kDmcSeatAgent, kBidNetSeatAgent), or null.
  std::shared_ptr<const BatchNetworks> networks;
};

// One deal of the batch, with everything its next deals depend on.
struct DealSlot {
  GameState state;
  DealHistory history;
  Rng rng{Rng::from_seed(0)};
  uint64_t deal_seed = 0;
  uint64_t deals_started = 0;
  // In a step: the team of the learner seat that acted, and whether the deal it acted in has
  // ended and been scored.
  uint8_t learner_team = 0;
  bool scored = false;
};

// Where a reset or a step writes, row i for slot i; every pointer is to num_envs rows.
struct BatchOutputs {
  float* observations;  // 415 floats a row: the seat to move's view
  int8_t* masks;        // 43 a row: 1 at each legal action
  float* rewards;       // for the team of the seat that acted, when its deal ended
  bool* dones;          // the slot's deal ended (the row already shows the next deal)
  int8_t* players;      // the learner's seat to move
  float* team_rewards;  // 2 a row, [NS, EW], of a deal that just ended; zeros otherwise
  uint64_t* deal_seeds;  // the seed of the deal now in the slot
};

struct DealBatch {
  BatchConfig config;
  std::vector<DealSlot> slots;
  // One per thread stepping the batch: thread k steps the k-th of as many contiguous runs of
  // slots. A slot's deals depend on its own generator only, so the threads change nothing.
  std::vector<AgentWorkspace> workspaces;
  std::vector<NetworkSeats> networks;  // one per thread when the config has networks
  // Per slot, the card beliefs of every seat through its deal, when the card player keeps
  // beliefs (keeps_beliefs()); else empty.
  std::vector<std::array<CardBeliefs, 4>> beliefs;
};

// The seed of the slot's deal `number`: a function of the batch seed, the slot and the number
// only. The deal is what an Env deals after `_seed(env, seed)` then `reset()`. Below 2^63.
uint64_t batch_deal_seed(uint64_t seed, uint64_t slot, uint64_t number);

// `threads` (at least 1) threads step the batch, the caller's among them.
DealBatch make_deal_batch(const BatchConfig& config, size_t num_envs, size_t threads);

// A reset or a step polls `interrupt` from the calling thread only (the check may take a lock
// of the caller's), between slots and inside the agents' searches, the caller's thread
// polling while it waits for the others too; once it answers true every thread stops within
// one slot's move and the call returns false. The slots are then part played: some stepped,
// some not, one perhaps stopped among the agents' moves; only a reset makes the batch whole
// again.

// Which slots a step plays, and what becomes of a deal that ends in it.
struct BatchRows {
  const bool* chosen = nullptr;  // one flag a slot; null: every slot. The others' rows stay as
                                 // they are, rewards and dones included.
  // Else a deal that ends stays in its slot, ended: its row keeps the observation the learner
  // acted on, with no legal action, until reset_rows() deals the slot's next deal.
  bool autoreset = true;
};

// Starts every slot's deal series again from the batch seed and writes the first rows.
bool reset_batch(DealBatch& batch, const BatchOutputs& out, const InterruptCheck& interrupt = {});
// Deals each chosen slot's next deal (the one an autoreset would deal), plays the agents up to
// the learner's first decision and writes its row; the other rows stay as they are.
bool reset_rows(DealBatch& batch, const bool* chosen, const BatchOutputs& out,
                const InterruptCheck& interrupt = {});
// The first chosen slot (every slot when `chosen` is null) whose action is not legal for its
// learner seat to move, or -1.
long first_illegal_action(const DealBatch& batch, const int64_t* actions,
                          const bool* chosen = nullptr);
// Whether the slot's deal has ended and waits for reset_rows() (a step without autoreset).
bool slot_ended(const DealBatch& batch, size_t slot);
// Plays each chosen slot's (legal) action, the agents' replies, and with autoreset a new deal
// where one ended.
bool step_batch(DealBatch& batch, const int64_t* actions, const BatchOutputs& out,
                const InterruptCheck& interrupt = {}, const BatchRows& rows = {});

}  // namespace mirtal
