// Pieces the observation encoders share: one-hot card blocks, the auction window and the order
// of play. Suits are written at the place an encoder gives them (their own index, or the slot a
// canonical suit order gives them); ranks keep their positions.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/history.h"
#include "engine/state.h"

namespace mirtal {

// Each suit at its own place.
inline constexpr uint8_t kRealSuits[4] = {0, 1, 2, 3};

// Where card `card` sits in a 32-float block whose suits are placed by `suit_place`.
constexpr int card_place(int card, const uint8_t suit_place[4]) {
  return suit_place[suit_of(card)] * 8 + rank_of(card);
}

// A contract or bid value given in tens, on the scale where capot (250) is 1.
constexpr float value_feature(int tens) { return static_cast<float>(tens * 10) / 250.0f; }

// `value` at each card of `set` in a 32-float block.
void set_cards(float* block, CardSet set, const uint8_t suit_place[4], float value = 1.0f);

// The bid slot of the first speaker's first action, counted from `seat`: (dealer + 1 − seat)
// mod 4, never negative.
constexpr int first_bid_slot(int dealer, int seat) { return (dealer + 1 - seat) & 3; }

// The auction as 12 slots of 6 floats [kind, value, one float per suit place]: the last 12
// actions at most, from slot `first_slot` on, left out once the slots run out. An action code
// outside 0..42 leaves its slot empty.
void encode_auction(float* block, const std::vector<BidRecord>& bids, int first_slot,
                    const uint8_t suit_place[4]);

// For the i-th card played: its trick number over 8 in `trick_block` and its place in its
// trick over 4 in `place_block` (both 32-float card blocks).
void encode_play_order(float* trick_block, float* place_block, const std::vector<uint8_t>& plays,
                       const uint8_t suit_place[4]);

// The cards on the table from `seat`'s side: the trick card of each seat from `seat` on in four
// blocks, and the cards each other seat (next, partner, previous) played to earlier tricks in
// three.
void encode_table_cards(float* trick_blocks, float* earlier_blocks, const GameState& state,
                        const DealHistory& history, int seat, const uint8_t suit_place[4]);

// The suits next, partner and previous have shown out of: three groups of four suit places.
void encode_voids(float* block, const GameState& state, int seat, const uint8_t suit_place[4]);

// [my team's points / 252, the other's, my team's tricks / 8, the other's].
void encode_score(float* block, const GameState& state, int seat);

}  // namespace mirtal
