// The vilo bidder.
#pragma once

#include "engine/state.h"

namespace mirtal {

// Action code of vilo's bid for the seat to move (0 pass, a bid up to 130, or coinche).
int vilo_bid(const GameState& state);

}  // namespace mirtal
