#include "engine/observation_blocks.h"

#include <algorithm>

#include "engine/bidding.h"

namespace mirtal {

void set_cards(float* block, CardSet set, const uint8_t suit_place[4], float value) {
  for (; set; set &= set - 1) block[card_place(lowest_card(set), suit_place)] = value;
}

namespace {

void encode_bid(float* slot, int action, const uint8_t suit_place[4]) {
  if (action == kPass) {
    slot[0] = 0.2f;
  } else if (action <= kLastLevelBid) {
    slot[0] = 0.4f;
    slot[1] = value_feature(bid_value_of(action));
    slot[2 + suit_place[bid_suit_of(action)]] = 1.0f;
  } else if (action <= kLastCapot) {
    slot[0] = 0.6f;
    slot[1] = 1.0f;
    slot[2 + suit_place[action - kFirstCapot]] = 1.0f;
  } else if (action == kCoinche) {
    slot[0] = 0.8f;
  } else if (action == kSurcoinche) {
    slot[0] = 1.0f;
  }
}

}  // namespace

void encode_auction(float* block, const std::vector<BidRecord>& bids, int first_slot,
                    const uint8_t suit_place[4]) {
  const size_t shown = std::min<size_t>(bids.size(), 12);
  const size_t first_entry = bids.size() - shown;
  for (size_t k = 0; k < shown && first_slot + k < 12; ++k)
    encode_bid(block + 6 * (first_slot + k), bids[first_entry + k].action, suit_place);
}

void encode_play_order(float* trick_block, float* place_block, const std::vector<uint8_t>& plays,
                       const uint8_t suit_place[4]) {
  for (size_t i = 0; i < plays.size(); ++i) {
    const int place = card_place(plays[i], suit_place);
    trick_block[place] = static_cast<float>(i / 4 + 1) * 0.125f;
    place_block[place] = static_cast<float>(i % 4 + 1) * 0.25f;
  }
}

void encode_table_cards(float* trick_blocks, float* earlier_blocks, const GameState& state,
                        const DealHistory& history, int seat, const uint8_t suit_place[4]) {
  CardSet in_trick = 0;
  for (int i = 0; i < 4; ++i) {
    const uint8_t card = state.trick[(seat + i) & 3];
    if (card == kNoCard) continue;
    trick_blocks[32 * i + card_place(card, suit_place)] = 1.0f;
    in_trick |= card_bit(card);
  }
  for (int i = 1; i < 4; ++i)
    set_cards(earlier_blocks + 32 * (i - 1), history.played_by_seat[(seat + i) & 3] & ~in_trick,
              suit_place);
}

void encode_voids(float* block, const GameState& state, int seat, const uint8_t suit_place[4]) {
  for (int i = 1; i < 4; ++i)
    for (int suit = 0; suit < 4; ++suit)
      if (state.voids[(seat + i) & 3] >> suit & 1) block[4 * (i - 1) + suit_place[suit]] = 1.0f;
}

void encode_score(float* block, const GameState& state, int seat) {
  const int us = team_of(seat), them = 1 - us;
  block[0] = static_cast<float>(state.points[us]) / kCapotPoints;
  block[1] = static_cast<float>(state.points[them]) / kCapotPoints;
  block[2] = static_cast<float>(state.tricks_won[us]) * 0.125f;
  block[3] = static_cast<float>(state.tricks_won[them]) * 0.125f;
}

}  // namespace mirtal
