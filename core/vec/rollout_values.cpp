#include "vec/rollout_values.h"

#include <bit>

#include "engine/actions.h"
#include "engine/scoring.h"

namespace mirtal {

int DmcPlayer::card(const GameState& state, const DealHistory& history, AgentCall&) {
  return dmc_choose(net_, state, history).best;
}

void DedePlayer::start(const GameState& state) {
  for (int seat = 0; seat < kNumSeats; ++seat) dede_start_deal(records_[seat], state, seat);
}

void DedePlayer::record(const GameState& before, int action) {
  for (DedeRecord& record : records_)
    dede_record_action(record, before, before.current_player, action);
}

int DedePlayer::card(const GameState& state, const DealHistory&, AgentCall& call) {
  const auto result =
      dede_search(state, records_[state.current_player], call.workspace.solver_tables(),
                  SearchBudget{0, {}, call.interrupt, worlds_}, call.rng);
  return result ? result->best_card : kAgentInterrupted;
}

ActionValues rollout_values(const GameState& state, const DealHistory& history,
                            const SeatAgent& bidder, RolloutPlayer& player, AgentCall& call) {
  ActionValues result{};
  const int team = team_of(state.current_player);
  for (uint64_t legal = legal_action_set(state); legal; legal &= legal - 1) {
    const int action = std::countr_zero(legal);
    GameState deal = state;
    DealHistory record = history;
    player.start(deal);
    for (int next = action; deal.phase != kDone;) {
      player.record(deal, next);
      step_recorded(deal, record, next);
      if (deal.phase == kDone) break;
      next = deal.phase == kBidding ? bidder.decide(deal, call) : player.card(deal, record, call);
    }
    const auto score = deal_score(deal);
    result.actions[result.count] = static_cast<uint8_t>(action);
    result.values[result.count] = static_cast<float>(score[team] - score[1 - team]);
    ++result.count;
  }
  return result;
}

}  // namespace mirtal
