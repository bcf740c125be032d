#include "engine/play_observation.h"

#include <algorithm>

#include "engine/observation_blocks.h"

namespace mirtal {

namespace {

constexpr int kHand = 0, kTrick = 32, kEarlier = 160, kTrump = 256, kValue = 260, kOurs = 261,
              kCoincheLevel = 262, kVoids = 263, kPoints = 275, kBids = 279, kTrickOfCard = 351,
              kPlaceOfCard = 383;

}  // namespace

void encode_play_observation(const GameState& s, const DealHistory& h,
                             float out[kPlayObservationSize]) {
  std::fill(out, out + kPlayObservationSize, 0.0f);
  const int me = s.current_player;
  const int us = team_of(me);

  set_cards(out + kHand, s.hands[me], kRealSuits);
  encode_table_cards(out + kTrick, out + kEarlier, s, h, me, kRealSuits);
  encode_voids(out + kVoids, s, me, kRealSuits);

  const Contract& c = s.contract;
  out[kTrump + c.trump] = 1.0f;
  out[kValue] = value_feature(c.value);
  out[kOurs] = c.team == us ? 1.0f : 0.0f;
  out[kCoincheLevel] = static_cast<float>(c.coinche) * 0.5f;
  encode_score(out + kPoints, s, me);

  encode_auction(out + kBids, h.bids, first_bid_slot(s.dealer, me), kRealSuits);
  encode_play_order(out + kTrickOfCard, out + kPlaceOfCard, h.plays, kRealSuits);
}

}  // namespace mirtal
