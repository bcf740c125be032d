// Card play of the maxi convention set: follows like the heuristic player and adds
// leads tied to the contract (trump signals, trump drawing by level, defensive leads).
#pragma once

#include "engine/card.h"
#include "engine/state.h"

namespace mirtal {

// Queen of a plain suit held with its ace but not its king; otherwise the cheapest card
// of the longest plain suit (lower suit on equal length); with trumps only, the
// cheapest card of the hand.
int lead_long_suit(CardSet hand, int trump);

// The card for the seat to move (phase Playing, at least one legal card).
int maxi_play(const GameState& state);

}  // namespace mirtal
