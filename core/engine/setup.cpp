/*
 * Builds a deal record in the bidding phase and moves records into play by writing fields
 * directly, with no check of the arguments or of the phase before.
 */
#include "engine/setup.h"

#include <cstring>

namespace mirtal {

GameState deal_from_hands(const CardSet hands[4], int dealer) {
  GameState state;
  std::memset(&state, 0, sizeof state);
  for (int seat = 0; seat < 4; ++seat) {
    state.hands[seat] = hands[seat];
    state.trick[seat] = kNoCard;
  }
  // Zero is a valid card index, so empty slots need kNoCard; memset works because each slot is one
  // byte.
  std::memset(state.trick_history, kNoCard, sizeof state.trick_history);
  state.dealer = static_cast<uint8_t>(dealer);
  state.current_player = static_cast<uint8_t>(next_seat(dealer));
  state.phase = kBidding;
  return state;
}

void start_play(GameState& state) {
  state.phase = kPlaying;
  state.trick_leader = state.current_player = static_cast<uint8_t>(next_seat(state.dealer));
  state.trick_count = 0;
  std::memset(state.trick, kNoCard, sizeof state.trick);
}

void set_contract(GameState& state, int trump, int value_points, int team, int coinche) {
  // Integer division stores 90 as 9 and 250 as 25; units are dropped.
  state.contract = Contract{static_cast<uint8_t>(trump), static_cast<uint8_t>(value_points / 10),
                            static_cast<uint8_t>(team), static_cast<uint8_t>(coinche)};
}

void set_phase_playing(GameState& state) {
  state.phase = kPlaying;
  state.trick_leader = state.current_player = static_cast<uint8_t>(next_seat(state.dealer));
}

}  // namespace mirtal
