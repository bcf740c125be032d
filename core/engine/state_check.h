// Checks of a record that arrives from outside the engine, before anything reads it.
#pragma once

#include <string>

#include "engine/state.h"

namespace mirtal {

// Empty when every field lies in the ranges the engine reads safely, bid and contract values
// are ones the auction makes, and the trick, trick history, trick counts, played cards and
// seat to act agree as play leaves them in the record's phase (a contract to play, nothing played
// before the first card, the last trick on the table once a played deal is over). Every record that
// the engine and the analysis set-ups produce passes, and from every record that passes each step,
// play-out, bidder, player and search is defined and ends. Otherwise names the first offending
// field and its value.
std::string state_fault(const GameState& state);

// Empty when the contract agrees with the phase: play, and a deal played to its end, are of a
// contract; a deal over before its first card (four passes) has none; the auction's is
// whatever it is. A line of notation says either a contract or "0", so a record that breaks
// this would write a line that reads back as another position, or as none.
std::string contract_fault(const GameState& state);

// Empty when no card is held twice or held after being played, and every seat holds exactly
// the cards it still has to play, so that the deal can be played out to its eighth trick;
// otherwise names the fault. Analysis set-ups may hold short or overlapping hands, which the
// searches and policies cannot play out.
std::string deal_fault(const GameState& state);

}  // namespace mirtal
