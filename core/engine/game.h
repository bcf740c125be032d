// The 84-byte deal record, its phases, and the operations that start or step a deal.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/card.h"

namespace mirtal {

static_assert(std::endian::native == std::endian::little,
              "the state image is the in-memory record and is little-endian");

enum Phase : uint8_t { kBidding = 0, kPlaying = 1, kDone = 2 };

struct Contract {
  uint8_t trump;    // suit 0..3
  uint8_t value;    // tens of points: 8..16, 25 for capot, 0 for none
  uint8_t team;     // declaring team
  uint8_t coinche;  // 0 none, 1 coinched, 2 surcoinched
};

// Field order and widths are the byte image exposed to Python; do not reorder.
struct GameState {
  CardSet hands[4];
  uint8_t trick[4];  // indexed by seat; kNoCard when the seat has not played
  uint8_t trick_leader;
  uint8_t trick_count;
  Contract contract;
  uint8_t points[2];
  uint8_t tricks_won[2];
  uint8_t bid_value;
  uint8_t bid_suit;
  uint8_t bid_player;
  uint8_t pass_count;
  uint8_t bid_coinche;
  uint8_t current_player;
  uint8_t phase;
  uint8_t dealer;
  uint8_t reserved;
  uint8_t padding;  // carried unchanged through the image
  CardSet played;
  uint8_t voids[4];  // bit s: the seat failed to follow a lead of suit s
  uint8_t belote[2];
  uint8_t belote_player[2];
  uint8_t trick_history[8][4];

  int completed_tricks() const { return tricks_won[0] + tricks_won[1]; }
};

constexpr size_t kStateBytes = 84;
static_assert(sizeof(GameState) == kStateBytes);
static_assert(offsetof(GameState, trick) == 16);
static_assert(offsetof(GameState, trick_leader) == 20);
static_assert(offsetof(GameState, trick_count) == 21);
static_assert(offsetof(GameState, contract) == 22);
static_assert(offsetof(GameState, points) == 26);
static_assert(offsetof(GameState, tricks_won) == 28);
static_assert(offsetof(GameState, bid_value) == 30);
static_assert(offsetof(GameState, bid_suit) == 31);
static_assert(offsetof(GameState, bid_player) == 32);
static_assert(offsetof(GameState, pass_count) == 33);
static_assert(offsetof(GameState, bid_coinche) == 34);
static_assert(offsetof(GameState, current_player) == 35);
static_assert(offsetof(GameState, phase) == 36);
static_assert(offsetof(GameState, dealer) == 37);
static_assert(offsetof(GameState, reserved) == 38);
static_assert(offsetof(GameState, padding) == 39);
static_assert(offsetof(GameState, played) == 40);
static_assert(offsetof(GameState, voids) == 44);
static_assert(offsetof(GameState, belote) == 48);
static_assert(offsetof(GameState, belote_player) == 50);
static_assert(offsetof(GameState, trick_history) == 52);

// A deal in phase Bidding from the given hands; seat after the dealer to act.
GameState deal_from_hands(const CardSet hands[4], int dealer);

// Phase Playing, the seat after the dealer leading the first trick.
void start_play(GameState& state);

// Analysis set-up: contract bytes only (value given in points, stored in tens).
void set_contract(GameState& state, int trump, int value_points, int team, int coinche);
// Analysis set-up: phase Playing, leader and seat to act after the dealer; trick kept.
void set_phase_playing(GameState& state);

// Applies a legal action of the current phase (Bidding or Playing).
void apply_action(GameState& state, int action);

// Empty when every field lies in the ranges the engine reads safely and the trick,
// trick history and seat to act agree as play leaves them (any record produced by the
// engine and the analysis set-ups passes); otherwise names the first offending field.
std::string state_fault(const GameState& state);

// Empty when no card is held twice or held after being played, and every seat holds exactly
// the cards it still has to play, so that the deal can be played out to its eighth trick;
// otherwise names the fault. Analysis set-ups may hold short or overlapping hands, which the
// searches and policies cannot play out.
std::string deal_fault(const GameState& state);

}  // namespace mirtal
