// Contract scoring of a finished deal.
#pragma once

#include <array>
#include <cstdint>

#include "engine/state.h"

namespace mirtal {

// Deal score per team [NS, EW]: (0, 0) without a contract. Needs team 0..1, coinche 0..2.
std::array<int16_t, 2> deal_score(const GameState& state);

// Score once the deal is Done, else (0, 0).
std::array<float, 2> final_rewards(const GameState& state);

// [1, 0], [0, 1] or [0.5, 0.5] by the final scores; [0, 0] before the end.
std::array<float, 2> deal_outcome(const GameState& state);

}  // namespace mirtal
