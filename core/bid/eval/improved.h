// The improved rule-based bidders: the default bidder (v2) and its legacy predecessor (v1).
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/card.h"
#include "engine/state.h"

namespace mirtal {

// Tuning of the v2 bidder; each refinement over v1 is off when its field is 0 (or false).
struct ImprovedParams {
  std::string_view name;            // identifies the set; no rule reads it
  uint32_t void_coinche_aces;       // aces needed to coinche when void in the opponents' trump
  uint16_t position_bonus;          // opening score bonus for the first speaker's team
  uint16_t fourth_seat_minimum;     // best score needed to open after three passes
  uint16_t support_jack_bonus;      // support: J of the partner's suit held
  uint16_t support_nine_bonus;  // support: 9 of the partner's suit held with another card of it
  uint16_t support_ace_bonus;  // support: per ace held in the other three suits
  uint16_t support_length_bonus;  // support: three or more cards of the partner's suit
  int16_t support_void_adjustment;  // support: no card of the partner's suit
  bool v2_support;  // false: the v1 support rule
};

// The one parameter set the system uses, for every caller of improved_v2_bid.
inline constexpr ImprovedParams kImprovedV2DefL1{"v2_def_l1", 3, 1, 15, 0, 0, 0, 0, -3, true};

// Action code for the seat to move: 0 pass, 1..20 a bid of 80..120, 41 coinche.
int improved_v2_bid(const GameState& state, const ImprovedParams& params);
// The default bidder: the v2 bidder with the system's parameter set.
inline int default_bid(const GameState& state) { return improved_v2_bid(state, kImprovedV2DefL1); }
int improved_v1_bid(const GameState& state);

// Answers to the partner's bid (value code, suit) and to an opponent's, filtered by `legal`.
int support_bid_v1(int value, int suit, CardSet hand, uint64_t legal);
int overcall_bid(int value, int suit, CardSet hand, uint64_t legal);

}  // namespace mirtal
