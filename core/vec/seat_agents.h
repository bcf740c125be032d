// The agents that play the seats of a batch of deals, found by the names the mirtal package
// gives them, with the storage their searches reuse.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/interrupt.h"
#include "belief/card_beliefs.h"
#include "engine/rng.h"
#include "engine/state.h"
#include "search/dd/dd_table.h"
#include "search/dede.h"
#include "search/mcts.h"
#include "search/smart_ismcts.h"

namespace mirtal {

// Storage of the searching agents, made on first use and reused by every later decision of
// the thread that owns it: each search clears what it reads.
// The belief searches' records hold no deal of their own: each decision gives them the
// beliefs of its slot's seat to move.
struct AgentWorkspace {
  std::unique_ptr<DdTables> tables;
  std::unique_ptr<MctsTree> tree;
  std::unique_ptr<SmartRecord> smart;
  std::unique_ptr<DedeRecord> dede;

  DdTables& solver_tables();
  MctsTree& mcts_tree();
  SmartRecord& smart_record();
  DedeRecord& dede_record();
};

// The search storage an agent decides with; the last two also need the deal's card beliefs of
// the seat to move (`AgentCall::beliefs`), kept through the deal by whoever runs it.
enum class AgentStorage : uint8_t { kNone, kSolverTables, kTree, kSmartRecord, kDedeRecord };

inline bool keeps_beliefs(AgentStorage storage) {
  return storage == AgentStorage::kSmartRecord || storage == AgentStorage::kDedeRecord;
}

// What a decision may use besides the deal: the deal's generator, search storage, a budget,
// and the check that stops a long search.
struct AgentCall {
  Rng& rng;
  AgentWorkspace& workspace;
  uint32_t budget_ms;
  InterruptCheck interrupt;
  uint32_t worlds = 0;  // per card of the sampling searches; 0: `budget_ms` on the clock
  // The deal's card beliefs of each seat, for the agents that keep beliefs; else null.
  const CardBeliefs* beliefs = nullptr;
};

// What `decide` answers when the call's check stopped it.
constexpr int kAgentInterrupted = -1;

enum class AgentRole : uint8_t { kPlayer, kBidder };

struct SeatAgent {
  std::string_view name;
  AgentRole role;
  bool sees_all_hands;  // a reference rather than a fair opponent
  AgentStorage storage;
  // The action for the seat to move, in a phase of the agent's role (a full deal in play), or
  // kAgentInterrupted.
  int (*decide)(const GameState& state, AgentCall& call);
  uint32_t default_worlds = 0;  // the count budget of a sampling search when none is given
};

// Makes the storage `agent` decides with, so that no decision allocates (std::bad_alloc).
void prepare_workspace(AgentWorkspace& workspace, const SeatAgent& agent);

// The agent of `role` called `name`, or null.
const SeatAgent* find_seat_agent(std::string_view name, AgentRole role);
// The names of `role`, comma separated, for error messages; those that read every hand marked.
std::string seat_agent_names(AgentRole role);

}  // namespace mirtal
