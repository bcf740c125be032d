// Starting a deal from given hands, and the analysis set-ups that place a position directly.
#pragma once

#include "engine/state.h"

namespace mirtal {

// A deal in phase Bidding from the given hands; seat after the dealer to act.
GameState deal_from_hands(const CardSet hands[4], int dealer);

// Phase Playing, the seat after the dealer leading the first trick.
void start_play(GameState& state);

// Analysis set-up: contract bytes only (value given in points, stored in tens).
void set_contract(GameState& state, int trump, int value_points, int team, int coinche);
// Analysis set-up: phase Playing, leader and seat to act after the dealer; trick kept.
void set_phase_playing(GameState& state);

}  // namespace mirtal
