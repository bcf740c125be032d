// CFN, the one-line position notation, and the debug text of a state.
#pragma once

#include <string>
#include <string_view>

#include "engine/history.h"
#include "engine/state.h"

namespace mirtal {

std::string to_cfn(const GameState& state);

struct CfnReading {
  std::string error;  // full message; empty when the line was read
  GameState state;
  DealHistory history;  // play rebuilt from the tricks; no auction
};

// Reads a UTF-8 line. Played cards must be distinct and absent from the hands.
CfnReading from_cfn(std::string_view text);

// "GameState { phase=..., ... }"
std::string debug_text(const GameState& state);

}  // namespace mirtal
