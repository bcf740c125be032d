#include "engine/history.h"

#include "engine/actions.h"

namespace mirtal {

void DealHistory::clear() {
  bids.clear();
  plays.clear();
  for (CardSet& set : played_by_seat) set = 0;
}

void DealHistory::record_bid(int seat, int action) {
  if (bids.size() == kMaxBidRecords) bids.erase(bids.begin());
  bids.push_back(BidRecord{static_cast<uint8_t>(seat), static_cast<uint8_t>(action)});
}

void DealHistory::record_play(int seat, int card) {
  // Every card in `plays` is in some seat's played set, and only those.
  const CardSet recorded =
      played_by_seat[0] | played_by_seat[1] | played_by_seat[2] | played_by_seat[3];
  if (!contains(recorded, card)) plays.push_back(static_cast<uint8_t>(card));
  played_by_seat[seat] |= card_bit(card);
}

void record_action(const GameState& before, DealHistory& history, int action) {
  if (before.phase == kBidding)
    history.record_bid(before.current_player, action);
  else
    history.record_play(before.current_player, action);
}

void step_recorded(GameState& state, DealHistory& history, int action) {
  record_action(state, history, action);
  apply_action(state, action);
}

}  // namespace mirtal
