// What the belief network sees from one observer: its hand, who played which card and when, the
// auction and the contract; the long layout adds voids and score, the short one the cards the
// rule-based beliefs already rule out for each other seat. Cards are at their own indices.
#pragma once

#include "belief/card_beliefs.h"
#include "engine/history.h"
#include "engine/state.h"

namespace mirtal {

constexpr int kBeliefObservationSize = 330;
constexpr int kMaskedBeliefObservationSize = 304;

void belief_observation_330(const GameState& state, const DealHistory& history, int observer,
                            float out[kBeliefObservationSize]);

// Without beliefs the three impossibility masks stay empty.
void belief_observation_304(const GameState& state, const DealHistory& history, int observer,
                            const CardBeliefs* beliefs, float out[kMaskedBeliefObservationSize]);

}  // namespace mirtal
