// Random play-outs: uniformly random legal actions to the end of the deal.
#pragma once

#include <array>
#include <cstdint>

#include "engine/bidding.h"
#include "engine/rng.h"
#include "engine/state.h"

namespace mirtal {

// Plays the state in place to the end; returns the deal score [NS, EW].
// Needs a legal action at every step (false is returned at a Playing state without one).
bool random_playout(GameState& state, Rng& rng, std::array<int16_t, 2>& score);

// The member of rank `index` (0 = lowest) of a set of legal bids (legal_bids), as
// nth_set_bit gives it but sooner: the draw of a random auction.
int nth_legal_bid(BidSet legal, unsigned index);

}  // namespace mirtal
