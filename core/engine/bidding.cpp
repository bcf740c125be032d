#include "engine/bidding.h"

#include <array>

#include "engine/setup.h"

namespace mirtal {

namespace {

constexpr BidSet codes_from(int first, int last) {
  return ((BidSet{1} << (last + 1)) - 1) & ~((BidSet{1} << first) - 1);
}

// Bids strictly above each bid value (in tens), capot included while below it.
constexpr auto kBidsAbove = [] {
  std::array<BidSet, 256> table{};
  for (int value = 0; value < 256; ++value) {
    for (int value_code = 8; value_code <= 16; ++value_code)
      if (value_code > value)
        table[value] |= codes_from(bid_code(value_code, 0), bid_code(value_code, 3));
    if (value < kCapotValue) table[value] |= codes_from(kFirstCapot, kLastCapot);
  }
  return table;
}();

void close_auction(GameState& s, int coinche) {
  s.contract = Contract{s.bid_suit, s.bid_value, static_cast<uint8_t>(team_of(s.bid_player)),
                        static_cast<uint8_t>(coinche)};
  start_play(s);
}

}  // namespace

BidSet legal_bids(const GameState& s) {
  if (s.bid_value == 0) return codes_from(kPass, kLastCapot);
  BidSet legal = BidSet{1} << kPass;
  const bool bidder_side = team_of(s.current_player) == team_of(s.bid_player);
  if (s.bid_coinche == 0) {
    if (!bidder_side) legal |= BidSet{1} << kCoinche;
    legal |= kBidsAbove[s.bid_value];
  } else if (s.bid_coinche == 1 && bidder_side) {
    legal |= BidSet{1} << kSurcoinche;
  }
  return legal;
}

void apply_bid(GameState& s, int action) {
  const int seat = s.current_player;
  if (action == kPass) {
    ++s.pass_count;
    if (s.bid_value != 0 && s.pass_count >= 3) return close_auction(s, s.bid_coinche);
    if (s.bid_value == 0 && s.pass_count >= 4) {
      // The deal is void: no contract, whatever an analysis set-up wrote there before.
      s.phase = kDone;
      s.contract = Contract{};
      return;
    }
  } else if (action <= kLastLevelBid || (action >= kFirstCapot && action <= kLastCapot)) {
    const bool capot = action >= kFirstCapot;
    s.bid_value = capot ? kCapotValue : static_cast<uint8_t>(bid_value_of(action));
    s.bid_suit = static_cast<uint8_t>(capot ? action - kFirstCapot : bid_suit_of(action));
    s.bid_player = static_cast<uint8_t>(seat);
    s.bid_coinche = 0;
    s.pass_count = 0;
  } else if (action == kCoinche) {
    s.bid_coinche = 1;
    s.pass_count = 0;
  } else {
    s.bid_coinche = 2;
    return close_auction(s, 2);
  }
  s.current_player = static_cast<uint8_t>(next_seat(seat));
}

}  // namespace mirtal
