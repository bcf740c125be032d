/*
 * Routes action queries and moves to the auction or the card play according to the phase.
 */
#include "engine/actions.h"

#include "engine/bidding.h"
#include "engine/play.h"

namespace mirtal {

uint64_t legal_action_set(const GameState& state) {
  switch (state.phase) {
    case kBidding: return legal_bids(state);
    case kPlaying: return legal_plays(state);
    default: return 0;
  }
}

// The range test comes first because shifting by a negative count or by 64 is undefined.
bool is_legal_action(const GameState& state, int action) {
  return action >= 0 && action < 64 && ((legal_action_set(state) >> action) & 1);
}

void apply_action(GameState& state, int action) {
  if (state.phase == kBidding)
    apply_bid(state, action);
  else
    play_card(state, action);
}

}  // namespace mirtal
