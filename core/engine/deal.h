// Dealing: the shuffled deck and a new random deal.
#pragma once

#include "engine/rng.h"
#include "engine/state.h"

namespace mirtal {

// The 32 cards shuffled, eight per seat.
void shuffle_deck(Rng& rng, CardSet hands[4]);

// A new random deal as Env.reset deals it: the dealer drawn first, then the shuffle.
GameState random_deal(Rng& rng);

}  // namespace mirtal
