#include "engine/play_observation.h"

#include <algorithm>

#include "engine/bidding.h"

namespace mirtal {

namespace {

constexpr int kHand = 0, kTrick = 32, kEarlier = 160, kTrump = 256, kValue = 260, kOurs = 261,
              kCoincheLevel = 262, kVoids = 263, kPoints = 275, kTricks = 277, kBids = 279,
              kTrickOfCard = 351, kPlaceOfCard = 383;

void set_cards(float* block, CardSet set) {
  for (; set; set &= set - 1) block[lowest_card(set)] = 1.0f;
}

// One bidding slot: [kind, value, S, H, D, C].
void encode_bid(float* slot, int action) {
  if (action == kPass) {
    slot[0] = 0.2f;
  } else if (action <= kLastLevelBid) {
    slot[0] = 0.4f;
    slot[1] = static_cast<float>(bid_value_of(action) * 10) / 250.0f;
    slot[2 + bid_suit_of(action)] = 1.0f;
  } else if (action <= kLastCapot) {
    slot[0] = 0.6f;
    slot[1] = 1.0f;
    slot[2 + action - kFirstCapot] = 1.0f;
  } else if (action == kCoinche) {
    slot[0] = 0.8f;
  } else if (action == kSurcoinche) {
    slot[0] = 1.0f;
  }
}

}  // namespace

void encode_play_observation(const GameState& s, const DealHistory& h,
                             float out[kPlayObservationSize]) {
  std::fill(out, out + kPlayObservationSize, 0.0f);
  const int me = s.current_player;
  const int us = team_of(me), them = 1 - us;

  set_cards(out + kHand, s.hands[me]);
  CardSet in_trick = 0;
  for (int i = 0; i < 4; ++i) {
    const uint8_t card = s.trick[(me + i) & 3];
    if (card == kNoCard) continue;
    out[kTrick + 32 * i + card] = 1.0f;
    in_trick |= card_bit(card);
  }
  for (int i = 1; i < 4; ++i) {
    const int seat = (me + i) & 3;
    set_cards(out + kEarlier + 32 * (i - 1), h.played_by_seat[seat] & ~in_trick);
    for (int suit = 0; suit < 4; ++suit)
      if (s.voids[seat] >> suit & 1) out[kVoids + 4 * (i - 1) + suit] = 1.0f;
  }

  const Contract& c = s.contract;
  out[kTrump + c.trump] = 1.0f;
  out[kValue] = static_cast<float>(c.value * 10) / 250.0f;
  out[kOurs] = c.team == us ? 1.0f : 0.0f;
  out[kCoincheLevel] = static_cast<float>(c.coinche) * 0.5f;
  out[kPoints] = static_cast<float>(s.points[us]) / kCapotPoints;
  out[kPoints + 1] = static_cast<float>(s.points[them]) / kCapotPoints;
  out[kTricks] = static_cast<float>(s.tricks_won[us]) * 0.125f;
  out[kTricks + 1] = static_cast<float>(s.tricks_won[them]) * 0.125f;

  const size_t shown = std::min<size_t>(h.bids.size(), 12);
  const size_t first_entry = h.bids.size() - shown;
  const int first_slot = (s.dealer + 1 - me + 8) & 3;
  for (size_t k = 0; k < shown && first_slot + k < 12; ++k)
    encode_bid(out + kBids + 6 * (first_slot + k), h.bids[first_entry + k].action);

  for (size_t i = 0; i < h.plays.size(); ++i) {
    const int card = h.plays[i];
    out[kTrickOfCard + card] = static_cast<float>(i / 4 + 1) * 0.125f;
    out[kPlaceOfCard + card] = static_cast<float>(i % 4 + 1) * 0.25f;
  }
}

}  // namespace mirtal
