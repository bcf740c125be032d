// The 415-float play observation, from the point of view of the seat to act.
#pragma once

#include "engine/history.h"
#include "engine/state.h"

namespace mirtal {

constexpr int kPlayObservationSize = 415;

void encode_play_observation(const GameState& state, const DealHistory& history,
                             float out[kPlayObservationSize]);

}  // namespace mirtal
