// Who holds which unseen card, from the point of view of one observing seat.
#pragma once

#include <cstdint>

#include "engine/state.h"

namespace mirtal {

// Unnormalised weights [seat][card]: 0 impossible, larger more likely, never negative. A weight
// that reaches 0 stays 0 (inferences only multiply); consumers normalise what they read.
struct CardBeliefs {
  float weights[4][32];
  uint8_t observer;
};

// What the observer knows for certain: its own hand (weight 1 for itself), the played cards
// (0 everywhere) and the suits each seat has shown out of; every other card 1 for each other
// seat. Reads only the hands, the played cards and the voids, never the history.
CardBeliefs init_card_beliefs(const GameState& state, int observer);

// One action of `actor`, given the state from before it: hard inferences zero weights (a seat
// that does not follow has none of the suit), soft ones scale them by fixed factors (a bid
// shows its suit's top trumps). The caller applies the action to the game afterwards.
void update_card_beliefs(CardBeliefs& beliefs, const GameState& before, int actor, int action);

// Zeroes the seat's weights on every trump stronger than a trump of rank position `rank`.
void exclude_higher_trumps(CardBeliefs& beliefs, int seat, int trump, int rank);

// Scales each card's column so that its four seats sum to 1: by the reciprocal of the sum taken
// in seat order, or by a division where weights so small make that reciprocal overflow. A
// column summing to 0 keeps its zeros.
void normalise_card_columns(float weights[4][32]);

// The weights scaled per card so that its four seats' weights sum to 1 (a card that no seat
// can hold keeps its zeros): the chances a sampler or a report reads.
CardBeliefs normalised_card_beliefs(const CardBeliefs& beliefs);

}  // namespace mirtal
