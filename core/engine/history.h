// The deal history kept beside the state: auction and play in order.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/state.h"

namespace mirtal {

struct BidRecord {
  uint8_t seat;
  uint8_t action;
};

struct DealHistory {
  std::vector<BidRecord> bids;
  std::vector<uint8_t> plays;  // card indices in playing order
  CardSet played_by_seat[4] = {};

  void clear();
};

// Records an action of the seat to act in `before`, a state the caller then applies it to.
void record_action(const GameState& before, DealHistory& history, int action);

// Records the action in the history, then applies it to the state.
void step_recorded(GameState& state, DealHistory& history, int action);

}  // namespace mirtal
