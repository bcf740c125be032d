// The razez_aruv bidder: opens the level of its best trick score.
#pragma once

#include "engine/state.h"

namespace mirtal {

// Action code for the seat to move: 0 pass, a bid up to 120, or coinche.
int razez_aruv_bid(const GameState& state);

}  // namespace mirtal
