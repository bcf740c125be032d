// What the bid network sees: the hand, the auction window and the seat's place after the dealer,
// with the neutral match-score features of the score-aware variants; and the legal-bid mask.
#pragma once

#include "engine/history.h"
#include "engine/state.h"

namespace mirtal {

constexpr int kBidObservationSize = 108;
constexpr int kLargestBidObservation = 117;
constexpr int kBidMaskSize = 43;

constexpr bool is_bid_observation_size(int dim) {
  return dim == 108 || dim == 110 || dim == 113 || dim == 117;
}

// The base observation for the seat to act.
void bid_observation(const GameState& state, const DealHistory& history,
                     float out[kBidObservationSize]);

// The variant of `dim` floats (108, 110, 113 or 117); false for any other size.
bool nn_bid_observation(int dim, const GameState& state, const DealHistory& history, float* out);

// 1.0 at each legal action code of the current phase.
void bid_mask(const GameState& state, float out[kBidMaskSize]);

}  // namespace mirtal
