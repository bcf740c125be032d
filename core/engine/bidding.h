// Auction: action codes, legal bids and the bidding step.
#pragma once

#include <cstdint>

#include "engine/state.h"

namespace mirtal {

// Bit a set when bidding action code a is legal.
using BidSet = uint64_t;

constexpr int kPass = 0;
constexpr int kFirstLevelBid = 1;
constexpr int kLastLevelBid = 36;
constexpr int kFirstCapot = 37;
constexpr int kLastCapot = 40;
constexpr int kCoinche = 41;
constexpr int kSurcoinche = 42;
constexpr int kNumBidActions = 43;
constexpr uint8_t kCapotValue = 25;

// Contract values in tens by bid level; the last entry is capot.
inline constexpr uint8_t kBidValues[10] = {8, 9, 10, 11, 12, 13, 14, 15, 16, 25};

// A contract or highest-bid value in tens that the auction can produce; 0 stands for none.
constexpr bool is_contract_value(int tens) {
  return tens == 0 || tens == kCapotValue || (tens >= kBidValues[0] && tens <= kBidValues[8]);
}

constexpr int bid_level_of(int code) { return (code - 1) >> 2; }
constexpr int bid_value_of(int code) { return kBidValues[bid_level_of(code)]; }
constexpr int bid_suit_of(int code) { return (code - 1) & 3; }
// Action code of a bid of value code v (8..16, 80 to 160) in suit s.
constexpr int bid_code(int value_code, int suit) { return (value_code - 8) * 4 + suit + 1; }

BidSet legal_bids(const GameState& state);
void apply_bid(GameState& state, int action);

}  // namespace mirtal
