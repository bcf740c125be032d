// Random play-outs: uniformly random legal actions to the end of the deal.
#pragma once

#include <array>
#include <cstdint>

#include "engine/game.h"
#include "engine/rng.h"

namespace mirtal {

// Plays the state in place to the end; returns the deal score [NS, EW].
// Needs a legal action at every step (false is returned at a Playing state without one).
bool random_playout(GameState& state, Rng& rng, std::array<int16_t, 2>& score);

// A new random deal as Env.reset deals it: the dealer drawn first, then the shuffle.
GameState random_deal(Rng& rng);

}  // namespace mirtal
