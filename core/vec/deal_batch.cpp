#include "vec/deal_batch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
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

// The seats whose beliefs a slot keeps: those the card player plays.
uint8_t belief_seats(const BatchConfig& config) { return ~config.learner_seats & 0xF; }

void start_deal(DealBatch& batch, size_t index) {
  DealSlot& slot = batch.slots[index];
  slot.deal_seed = batch_deal_seed(batch.config.seed, index, slot.deals_started++);
  slot.rng = Rng::from_seed(slot.deal_seed);
  slot.state = random_deal(slot.rng);
  slot.history.clear();
  if (batch.beliefs.empty()) return;
  for (int seat = 0; seat < 4; ++seat)
    if (belief_seats(batch.config) >> seat & 1)
      batch.beliefs[index][seat] = init_card_beliefs(slot.state, seat);
}

// Plays one action of the slot's seat to move, the beliefs kept learning from it.
void play(DealBatch& batch, size_t index, int action) {
  DealSlot& slot = batch.slots[index];
  if (!batch.beliefs.empty())
    for (int seat = 0; seat < 4; ++seat)
      if (belief_seats(batch.config) >> seat & 1)
        update_card_beliefs(batch.beliefs[index][seat], slot.state, slot.state.current_player,
                            action);
  step_recorded(slot.state, slot.history, action);
}

// Where a slot's agents stopped moving.
enum class Progress : uint8_t {
  kLearner,  // the learner is to move, or the deal ended
  kNetwork,  // a network is to move: it decides for the batch's waiting slots together
  kStopped,  // the interrupt check answered true
};

Progress play_agents(DealBatch& batch, size_t index, AgentWorkspace& workspace,
                     const InterruptCheck& interrupt) {
  const BatchConfig& config = batch.config;
  DealSlot& slot = batch.slots[index];
  AgentCall call{slot.rng,         workspace,
                 config.budget_ms, interrupt,
                 config.worlds,    batch.beliefs.empty() ? nullptr : batch.beliefs[index].data()};
  while (slot.state.phase != kDone && !learner_moves(config, slot.state)) {
    const SeatAgent& agent = slot.state.phase == kBidding ? *config.bidder : *config.player;
    if (!agent.decide) return Progress::kNetwork;
    const int action = agent.decide(slot.state, call);
    if (action == kAgentInterrupted) return Progress::kStopped;
    play(batch, index, action);
  }
  return Progress::kLearner;
}

// Stops every thread of a batch call once the caller's check answers true: the calling thread
// polls that check, the others read the flag it then sets.
class BatchStop {
 public:
  explicit BatchStop(const InterruptCheck& caller) : caller_(caller) {}
  InterruptCheck for_caller() { return {&poll_caller, this}; }
  InterruptCheck for_helper() { return {&read_flag, this}; }
  bool stopped() const { return stopped_.load(std::memory_order_relaxed); }

 private:
  static bool poll_caller(void* self) {
    auto* stop = static_cast<BatchStop*>(self);
    if (!stop->stopped() && stop->caller_()) stop->stopped_.store(true, std::memory_order_relaxed);
    return stop->stopped();
  }
  static bool read_flag(void* self) { return static_cast<BatchStop*>(self)->stopped(); }

  const InterruptCheck& caller_;
  std::atomic<bool> stopped_{false};
};

// Counts the helper threads still running; the caller waits for them, polling as it waits.
class Helpers {
 public:
  void started() {
    std::lock_guard lock(mutex_);
    ++running_;
  }
  void finished() {
    {
      std::lock_guard lock(mutex_);
      --running_;
    }
    done_.notify_one();
  }
  template <class Poll>
  void wait(Poll poll) {
    std::unique_lock lock(mutex_);
    while (running_ > 0) {
      done_.wait_for(lock, std::chrono::milliseconds(5));
      lock.unlock();
      poll();
      lock.lock();
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  size_t running_ = 0;
};

// Runs `work(first slot, end of the run, thread, check)` for each thread's run of slots (the
// work of a run ends early when stopped); the first exception a thread meets
// is rethrown once all have stopped. A thread that cannot be started leaves its run to the
// caller's thread: a slot's results depend on its own generator only, not on the thread.
template <class Work>
bool for_each_slot(DealBatch& batch, const InterruptCheck& interrupt, Work work) {
  const size_t count = batch.slots.size(), threads = batch.workspaces.size();
  BatchStop stop(interrupt);
  std::vector<std::exception_ptr> failures(threads);
  auto run = [&](size_t k, const InterruptCheck& check) {
    try {
      work(k * count / threads, (k + 1) * count / threads, k, check);
    } catch (...) {
      failures[k] = std::current_exception();
    }
  };
  Helpers helpers;
  std::vector<std::thread> started;
  started.reserve(threads - 1);  // before any thread runs: a failure here leaves none behind
  size_t unstarted = 1;
  for (; unstarted < threads; ++unstarted) {
    helpers.started();
    try {
      started.emplace_back([&, k = unstarted] {
        run(k, stop.for_helper());
        helpers.finished();
      });
    } catch (const std::system_error&) {
      helpers.finished();
      break;
    }
  }
  const InterruptCheck caller = stop.for_caller();
  run(0, caller);
  for (size_t k = unstarted; k < threads; ++k) run(k, caller);
  helpers.wait([&] { caller(); });
  for (std::thread& helper : started) helper.join();
  for (const std::exception_ptr& failure : failures)
    if (failure) std::rethrow_exception(failure);
  return !stop.stopped();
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

void clear_rewards(size_t i, const BatchOutputs& out) {
  out.rewards[i] = 0.0f;
  out.dones[i] = false;
  out.team_rewards[2 * i] = out.team_rewards[2 * i + 1] = 0.0f;
}

// Brings a slot to the learner's next decision and writes its row: the agents' moves, the
// rewards of the deal the learner acted in once it ends, and new deals in its place, passing
// over those the learner has no part in (four passes with the learner not bidding); without
// `autoreset` the deal the learner acted in stays, ended, its row showing no legal action. At
// kNetwork the slot waits for a network's move, and goes on from there once it is played.
Progress advance(DealBatch& batch, size_t i, AgentWorkspace& workspace, const InterruptCheck& check,
                 const BatchOutputs& out, bool autoreset) {
  DealSlot& slot = batch.slots[i];
  for (;;) {
    const Progress progress = play_agents(batch, i, workspace, check);
    if (progress != Progress::kLearner) return progress;
    if (slot.state.phase != kDone) break;
    if (!slot.scored) {
      const std::array<float, 2> rewards = zero_sum_rewards(slot.state, batch.config.reward);
      out.rewards[i] = rewards[slot.learner_team];
      out.dones[i] = true;
      out.team_rewards[2 * i] = rewards[0];
      out.team_rewards[2 * i + 1] = rewards[1];
      slot.scored = true;
      if (!autoreset) {
        std::fill(out.masks + i * kNumActions, out.masks + (i + 1) * kNumActions, int8_t{0});
        return Progress::kLearner;
      }
    }
    if (check()) return Progress::kStopped;
    start_deal(batch, i);
  }
  write_row(slot, i, out);
  return Progress::kLearner;
}

// `start(slot, i)` for each slot of the run [first, last), then advance() for those it lets
// take part (it answers true); then, while slots wait for a network, one decision of the
// networks for all of them and advance() again. A slot's moves are the same as if it were
// advanced alone. False when stopped.
template <class Start>
bool advance_run(DealBatch& batch, size_t first, size_t last, size_t thread,
                 const InterruptCheck& check, const BatchOutputs& out, Start start,
                 bool autoreset = true) {
  AgentWorkspace& workspace = batch.workspaces[thread];
  NetworkSeats* networks = batch.networks.empty() ? nullptr : &batch.networks[thread];
  if (networks) networks->waiting.clear();
  for (size_t i = first; i < last; ++i) {
    if (check()) return false;
    if (!start(batch.slots[i], i)) continue;
    const Progress progress = advance(batch, i, workspace, check, out, autoreset);
    if (progress == Progress::kStopped) return false;
    if (progress == Progress::kNetwork) networks->waiting.push_back(i);
  }
  while (networks && !networks->waiting.empty()) {
    networks->positions.clear();
    for (size_t i : networks->waiting)
      networks->positions.push_back({&batch.slots[i].state, &batch.slots[i].history});
    if (!networks->decide(networks->positions, networks->actions.data(), check)) return false;
    networks->still_waiting.clear();
    for (size_t k = 0; k < networks->waiting.size(); ++k) {
      const size_t i = networks->waiting[k];
      play(batch, i, networks->actions[k]);
      const Progress progress = advance(batch, i, workspace, check, out, autoreset);
      if (progress == Progress::kStopped) return false;
      if (progress == Progress::kNetwork) networks->still_waiting.push_back(i);
    }
    std::swap(networks->waiting, networks->still_waiting);
  }
  return true;
}

}  // namespace

uint64_t batch_deal_seed(uint64_t seed, uint64_t slot, uint64_t number) {
  return mix(mix(mix(seed) ^ slot) + number) >> 1;
}

DealBatch make_deal_batch(const BatchConfig& config, size_t num_envs, size_t threads) {
  DealBatch batch{config, std::vector<DealSlot>(num_envs), {}, {}, {}};
  batch.workspaces.resize(std::clamp<size_t>(threads, 1, num_envs));
  // Every allocation is made here, on the caller's thread: a thread that first meets a failed
  // allocation may find no memory left for its own thread-local data either, which ends the
  // process instead of raising.
  for (AgentWorkspace& workspace : batch.workspaces) {
    prepare_workspace(workspace, *config.player);
    prepare_workspace(workspace, *config.bidder);
  }
  if (config.networks) {
    batch.networks.resize(batch.workspaces.size());
    for (NetworkSeats& seats : batch.networks)
      seats.prepare(*config.networks, num_envs / batch.workspaces.size() + 1);
  }
  if (keeps_beliefs(config.player->storage)) batch.beliefs.resize(num_envs);
  for (DealSlot& slot : batch.slots) {
    slot.history.bids.reserve(kMaxBidRecords);
    slot.history.plays.reserve(kNumCards);
  }
  return batch;
}

bool reset_batch(DealBatch& batch, const BatchOutputs& out, const InterruptCheck& interrupt) {
  return for_each_slot(
      batch, interrupt, [&](size_t first, size_t last, size_t thread, const InterruptCheck& check) {
        return advance_run(batch, first, last, thread, check, out, [&](DealSlot& slot, size_t i) {
          clear_rewards(i, out);
          slot.deals_started = 0;
          slot.scored = true;  // nothing to score before the learner acts
          start_deal(batch, i);
          return true;
        });
      });
}

bool reset_rows(DealBatch& batch, const bool* chosen, const BatchOutputs& out,
                const InterruptCheck& interrupt) {
  return for_each_slot(
      batch, interrupt, [&](size_t first, size_t last, size_t thread, const InterruptCheck& check) {
        return advance_run(batch, first, last, thread, check, out, [&](DealSlot& slot, size_t i) {
          if (!chosen[i]) return false;
          clear_rewards(i, out);
          slot.scored = true;
          start_deal(batch, i);
          return true;
        });
      });
}

long first_illegal_action(const DealBatch& batch, const int64_t* actions, const bool* chosen) {
  for (size_t i = 0; i < batch.slots.size(); ++i)
    if ((!chosen || chosen[i]) &&
        (actions[i] < 0 || actions[i] >= kNumActions ||
         !is_legal_action(batch.slots[i].state, static_cast<int>(actions[i]))))
      return static_cast<long>(i);
  return -1;
}

bool slot_ended(const DealBatch& batch, size_t slot) {
  return batch.slots[slot].state.phase == kDone;
}

bool step_batch(DealBatch& batch, const int64_t* actions, const BatchOutputs& out,
                const InterruptCheck& interrupt, const BatchRows& rows) {
  return for_each_slot(
      batch, interrupt, [&](size_t first, size_t last, size_t thread, const InterruptCheck& check) {
        return advance_run(
            batch, first, last, thread, check, out,
            [&](DealSlot& slot, size_t i) {
              if (rows.chosen && !rows.chosen[i]) return false;
              clear_rewards(i, out);
              slot.learner_team = static_cast<uint8_t>(slot.state.current_player & 1);
              slot.scored = false;
              play(batch, i, static_cast<int>(actions[i]));
              return true;
            },
            rows.autoreset);
      });
}

}  // namespace mirtal
