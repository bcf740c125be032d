// The 84-byte deal record and its phases.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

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

}  // namespace mirtal
