// The maxi bidder: each candidate trump is reduced to the highest level the hand supports.
#pragma once

#include <cstdint>

#include "bid/eval/eval_helpers.h"
#include "engine/card.h"
#include "engine/state.h"

namespace mirtal {

// Value code (8..13 for 80..130) the hand supports with `trump` as trump, 0 for none.
// `holding` is suit_profile(hand, trump); `passes` is the state's pass_count.
uint8_t maxi_suit_level(CardSet hand, int trump, const SuitProfile& holding, int passes);

// Action code for the seat to move: 0 pass, a bid up to 130, or coinche.
int maxi_bid(const GameState& state);

}  // namespace mirtal
