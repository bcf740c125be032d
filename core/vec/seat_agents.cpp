#include "vec/seat_agents.h"

#include <array>

#include "bid/eval/improved.h"
#include "bid/eval/razez_aruv.h"
#include "bid/eval/roveruzu.h"
#include "bid/eval/vilo.h"
#include "bid/maxi.h"
#include "engine/actions.h"
#include "play/heuristic_play.h"
#include "play/maxi_play.h"
#include "search/dd/solver.h"
#include "search/naive_ismcts.h"

namespace mirtal {

DdTables& AgentWorkspace::solver_tables() {
  if (!tables) tables = std::make_unique<DdTables>();
  return *tables;
}

MctsTree& AgentWorkspace::mcts_tree() {
  if (!tree) tree = std::make_unique<MctsTree>(mcts_tree_new());
  return *tree;
}

SmartRecord& AgentWorkspace::smart_record() {
  if (!smart) smart = std::make_unique<SmartRecord>(smart_record_new());
  return *smart;
}

DedeRecord& AgentWorkspace::dede_record() {
  if (!dede) dede = std::make_unique<DedeRecord>();
  return *dede;
}

namespace {

template <int (*Rule)(const GameState&)>
int rule(const GameState& state, AgentCall&) {
  return Rule(state);
}

int random_action(const GameState& state, AgentCall& call) {
  return random_member(call.rng, legal_action_set(state));
}

int oracle_dd(const GameState& state, AgentCall& call) {
  return dd_best_card(state, call.workspace.solver_tables());
}

int oracle_mcts(const GameState& state, AgentCall& call) {
  const int card =
      oracle_mcts_action(call.workspace.mcts_tree(), state, call.budget_ms, call.interrupt);
  return card == kSearchInterrupted ? kAgentInterrupted : card;
}

int naive_ismcts_card(const GameState& state, AgentCall& call) {
  const auto result =
      naive_ismcts(state, call.workspace.mcts_tree(),
                   SearchBudget{call.budget_ms, {}, call.interrupt, call.worlds}, call.rng);
  return result ? result->best_action : kAgentInterrupted;
}

int smart_ismcts_card(const GameState& state, AgentCall& call) {
  SmartRecord& record = call.workspace.smart_record();
  record.beliefs = call.beliefs[state.current_player];
  const auto result = smart_ismcts(
      state, record, SearchBudget{call.budget_ms, {}, call.interrupt, call.worlds}, call.rng);
  return result ? result->best_action : kAgentInterrupted;
}

int dede_card(const GameState& state, AgentCall& call) {
  DedeRecord& record = call.workspace.dede_record();  // no network: the beliefs alone
  record.beliefs = call.beliefs[state.current_player];
  const auto result =
      dede_search(state, record, call.workspace.solver_tables(),
                  SearchBudget{call.budget_ms, {}, call.interrupt, call.worlds}, call.rng);
  return result ? result->best_card : kAgentInterrupted;
}

// The package's names: "maxi" is both a card player and a bidder.
constexpr std::array kSeatAgents = {
    SeatAgent{"random", AgentRole::kPlayer, false, AgentStorage::kNone, random_action},
    SeatAgent{"heuristic", AgentRole::kPlayer, true, AgentStorage::kNone, rule<heuristic_play>},
    SeatAgent{"maxi", AgentRole::kPlayer, true, AgentStorage::kNone, rule<maxi_play>},
    SeatAgent{"oracle_dd", AgentRole::kPlayer, true, AgentStorage::kSolverTables, oracle_dd},
    SeatAgent{"oracle_mcts", AgentRole::kPlayer, true, AgentStorage::kTree, oracle_mcts},
    SeatAgent{"naive_ismcts", AgentRole::kPlayer, false, AgentStorage::kTree, naive_ismcts_card,
              400},
    SeatAgent{"smart_ismcts", AgentRole::kPlayer, false, AgentStorage::kSmartRecord,
              smart_ismcts_card, 400},
    SeatAgent{"dede", AgentRole::kPlayer, false, AgentStorage::kDedeRecord, dede_card, 10},
    SeatAgent{"improved", AgentRole::kBidder, false, AgentStorage::kNone, rule<default_bid>},
    SeatAgent{"improved_v1", AgentRole::kBidder, false, AgentStorage::kNone, rule<improved_v1_bid>},
    SeatAgent{"vilo", AgentRole::kBidder, false, AgentStorage::kNone, rule<vilo_bid>},
    SeatAgent{"razez_aruv", AgentRole::kBidder, false, AgentStorage::kNone, rule<razez_aruv_bid>},
    SeatAgent{"roveruzu", AgentRole::kBidder, false, AgentStorage::kNone, rule<roveruzu_bid>},
    SeatAgent{"maxi", AgentRole::kBidder, false, AgentStorage::kNone, rule<maxi_bid>},
};

}  // namespace

void prepare_workspace(AgentWorkspace& workspace, const SeatAgent& agent) {
  if (agent.storage == AgentStorage::kSolverTables) workspace.solver_tables();
  if (agent.storage == AgentStorage::kTree) workspace.mcts_tree();
  if (agent.storage == AgentStorage::kSmartRecord) workspace.smart_record();
  if (agent.storage == AgentStorage::kDedeRecord) {
    workspace.dede_record();
    workspace.solver_tables();
  }
}

const SeatAgent* find_seat_agent(std::string_view name, AgentRole role) {
  for (const SeatAgent& agent : kSeatAgents)
    if (agent.role == role && agent.name == name) return &agent;
  return nullptr;
}

std::string seat_agent_names(AgentRole role) {
  std::string names;
  for (const SeatAgent& agent : kSeatAgents)
    if (agent.role == role) {
      if (!names.empty()) names += ", ";
      names += agent.name;
      if (agent.sees_all_hands) names += " [sees all hands]";
    }
  return names;
}

}  // namespace mirtal
