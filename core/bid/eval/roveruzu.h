// The roveruzu bidder: razez_aruv's trick scores with its own 80 openings and its own support
// of a partner's early 80.
#pragma once

#include "engine/state.h"

namespace mirtal {

// Action code for the seat to move: 0 pass, a bid up to 120, or coinche.
int roveruzu_bid(const GameState& state);

}  // namespace mirtal
