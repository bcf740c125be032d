#include "engine/game.h"

#include <cstring>

#include "engine/bidding.h"
#include "engine/play.h"

namespace mirtal {

GameState deal_from_hands(const CardSet hands[4], int dealer) {
  GameState state;
  std::memset(&state, 0, sizeof state);
  for (int seat = 0; seat < 4; ++seat) {
    state.hands[seat] = hands[seat];
    state.trick[seat] = kNoCard;
  }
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
  state.contract = Contract{static_cast<uint8_t>(trump), static_cast<uint8_t>(value_points / 10),
                            static_cast<uint8_t>(team), static_cast<uint8_t>(coinche)};
}

void set_phase_playing(GameState& state) {
  state.phase = kPlaying;
  state.trick_leader = state.current_player = static_cast<uint8_t>(next_seat(state.dealer));
}

void apply_action(GameState& state, int action) {
  if (state.phase == kBidding)
    apply_bid(state, action);
  else
    play_card(state, action);
}

namespace {

bool is_card_byte(uint8_t byte) { return byte < kNumCards || byte == kNoCard; }

// The current trick holds cards exactly for the trick_count seats from the leader on.
bool trick_is_consistent(const GameState& s) {
  for (int i = 0; i < 4; ++i) {
    const uint8_t card = s.trick[(s.trick_leader + i) & 3];
    if (!is_card_byte(card) || (card == kNoCard) != (i >= s.trick_count)) return false;
  }
  return true;
}

bool history_is_consistent(const GameState& s) {
  const int completed = s.completed_tricks();
  for (int k = 0; k < 8; ++k)
    for (uint8_t card : s.trick_history[k])
      if (k < completed ? card >= kNumCards : card != kNoCard) return false;
  return true;
}

}  // namespace

bool state_is_sound(const GameState& s) {
  const Contract& c = s.contract;
  if (s.phase > kDone || s.trick_leader > 3 || s.current_player > 3 || s.dealer > 3 ||
      s.bid_player > 3 || s.bid_suit > 3 || s.bid_coinche > 2 || s.trick_count > 4)
    return false;
  if (c.trump > 3 || c.team > 1 || c.coinche > 2) return false;
  if (s.tricks_won[0] > 8 || s.tricks_won[1] > 8 || s.completed_tricks() > 8) return false;
  for (int t = 0; t < 2; ++t)
    if (s.belote[t] > 2 || s.belote_player[t] > 3) return false;
  for (uint8_t v : s.voids)
    if (v > 0xF) return false;
  if (!trick_is_consistent(s) || !history_is_consistent(s)) return false;
  if (s.phase == kPlaying) {
    // A card played from here must neither complete a ninth trick nor join a full one.
    if (s.trick_count == 4 || s.completed_tricks() == 8) return false;
    if (s.current_player != ((s.trick_leader + s.trick_count) & 3)) return false;
  }
  return true;
}

}  // namespace mirtal
