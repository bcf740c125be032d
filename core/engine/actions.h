// The game's actions: which are legal now, and taking one (a bid or a card by phase).
#pragma once

#include <cstdint>

#include "engine/state.h"

namespace mirtal {

// Legal actions of the current phase as a 64-bit set (cards in the play, none when Done).
uint64_t legal_action_set(const GameState& state);
bool is_legal_action(const GameState& state, int action);

// Applies a legal action of the current phase (Bidding or Playing).
void apply_action(GameState& state, int action);

}  // namespace mirtal
