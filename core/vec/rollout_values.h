// The value of every legal action at one decision: each action played out to the end of the deal
// by fixed agents, the team of the seat to act scored against the other. These are the training
// targets of the bid network (at a call) and of the card player's pre-training (at a card).
#pragma once

#include <array>
#include <cstdint>

#include "engine/history.h"
#include "engine/state.h"
#include "play/dmc_net.h"
#include "search/dede.h"
#include "vec/seat_agents.h"

namespace mirtal {

struct ActionValues {
  uint8_t actions[43];  // the legal actions in increasing code order
  float values[43];     // the mover's team score minus the other team's, per action
  int count;
};

// The card player of the play-outs. It follows each play-out from the state it starts at: told
// of every action, asked for the cards.
class RolloutPlayer {
 public:
  virtual ~RolloutPlayer() = default;
  virtual void start(const GameState&) {}
  virtual void record(const GameState& /*before*/, int /*action*/) {}
  virtual int card(const GameState& state, const DealHistory& history, AgentCall& call) = 0;
};

// One of the agents a batch seats (rule-based players, the searches of seat_agents).
class SeatAgentPlayer final : public RolloutPlayer {
 public:
  explicit SeatAgentPlayer(const SeatAgent& agent) : agent_(agent) {}
  int card(const GameState& state, const DealHistory&, AgentCall& call) override {
    return agent_.decide(state, call);
  }

 private:
  const SeatAgent& agent_;
};

// The trained card player: the network's best legal card for the seat's own view.
class DmcPlayer final : public RolloutPlayer {
 public:
  explicit DmcPlayer(DmcNet& net) : net_(net) {}
  int card(const GameState& state, const DealHistory& history, AgentCall&) override;

 private:
  DmcNet& net_;
};

// dede at a count of worlds per card, each seat with its own card beliefs, started where the
// play-out starts (the calls before it inform no belief).
class DedePlayer final : public RolloutPlayer {
 public:
  explicit DedePlayer(uint32_t worlds) : worlds_(worlds) {}
  void start(const GameState& state) override;
  void record(const GameState& before, int action) override;
  int card(const GameState& state, const DealHistory& history, AgentCall& call) override;

 private:
  uint32_t worlds_;
  std::array<DedeRecord, kNumSeats> records_;
};

// Each legal action of the seat to act (phase Bidding or Playing) applied to a copy of `state`
// (`history` the deal's actions so far), then the deal played to its end with `bidder` for
// later calls and `player` for every card.
ActionValues rollout_values(const GameState& state, const DealHistory& history,
                            const SeatAgent& bidder, RolloutPlayer& player, AgentCall& call);

}  // namespace mirtal
