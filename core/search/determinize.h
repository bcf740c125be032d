// Worlds for the searches that do not see the other hands: the cards the observer cannot see
// dealt anew among the other seats, keeping every hand size, the played cards and the suits
// each seat has shown out of.
#pragma once

#include <optional>

#include "engine/rng.h"
#include "engine/state.h"

namespace mirtal {

// Each hidden card goes to a seat that may hold it, with chances in proportion to the room
// left in the seats' hands. One attempt: none when the voids leave a card nowhere to go.
std::optional<GameState> determinize_uniform(const GameState& state, int observer, Rng& rng);

// Chances [seat][card] that worlds are drawn with.
using WorldWeights = float[kNumSeats][kNumCards];

// As determinize_uniform, each seat's chance for a card also weighted by weights[seat][card]
// (0 or less forbids it; the observer's row is never read). The most constrained cards are
// placed first; up to 50 attempts.
std::optional<GameState> determinize_weighted(const GameState& state, int observer,
                                              const WorldWeights& weights, Rng& rng);

// Chances that already count each seat's hand size (a belief network's, per card over the
// seats) made into draw weights: divided by the seat's hand size, since the draw weighs each
// seat by the room left in its hand again. Uniform chances become equal weights.
void marginals_to_draw_weights(const GameState& state, int observer, WorldWeights& weights);

// A world for the seat to move, drawn with `weights` (nullptr for none) and uniformly when
// the weights leave no world.
std::optional<GameState> sampled_world(const GameState& state, const WorldWeights* weights,
                                       Rng& rng);

}  // namespace mirtal
