#include "engine/history.h"

#include "engine/actions.h"

namespace mirtal {

void DealHistory::clear() {
  bids.clear();
  plays.clear();
  for (CardSet& set : played_by_seat) set = 0;
}

void record_action(const GameState& before, DealHistory& history, int action) {
  const int seat = before.current_player;
  if (before.phase == kBidding) {
    history.bids.push_back(BidRecord{static_cast<uint8_t>(seat), static_cast<uint8_t>(action)});
  } else {
    history.plays.push_back(static_cast<uint8_t>(action));
    history.played_by_seat[seat] |= card_bit(action);
  }
}

void step_recorded(GameState& state, DealHistory& history, int action) {
  record_action(state, history, action);
  apply_action(state, action);
}

}  // namespace mirtal
