// Card play: legal cards under the trump obligations, and playing one card.
#pragma once

#include <cstdint>

#include "engine/game.h"

namespace mirtal {

// Cards the seat to act may play (phase Playing).
CardSet legal_plays(const GameState& state);

// What a played card did, for the searches.
struct PlayResult {
  uint8_t first;   // next seat; or the trick's winning seat; or kDealOver
  uint8_t second;  // cards now in the trick; or the winning team
};
constexpr uint8_t kDealOver = 100;

PlayResult play_card(GameState& state, int card);

}  // namespace mirtal
