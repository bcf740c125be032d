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

// Longer than any auction: a history that runs past it keeps its most recent entries.
constexpr size_t kMaxBidRecords = 64;

// The history belongs to the object, not to a restored record, so a loop that restores a
// position and steps from it again keeps adding to it. Its storage stays bounded all the same:
// at most kMaxBidRecords bids, and each card once in `plays` (a card recorded again keeps its
// first place), so every card's place is below 32.
struct DealHistory {
  std::vector<BidRecord> bids;
  std::vector<uint8_t> plays;  // card indices in playing order
  CardSet played_by_seat[4] = {};

  void clear();
  void record_bid(int seat, int action);
  void record_play(int seat, int card);
};

// Records an action of the seat to act in `before`, a state the caller then applies it to.
void record_action(const GameState& before, DealHistory& history, int action);

// Records the action in the history, then applies it to the state.
void step_recorded(GameState& state, DealHistory& history, int action);

}  // namespace mirtal
