#include "belief/belief_obs.h"

#include <algorithm>

#include "engine/observation_blocks.h"

namespace mirtal {

namespace {

// Trick number over 8 and place in the trick over 4 of every card played; the current trick's
// cards are written again from the trick itself, so they stand even where the history is short.
void encode_trick_order(float* trick_block, float* place_block, const GameState& s,
                        const DealHistory& h) {
  encode_play_order(trick_block, place_block, h.plays, kRealSuits);
  // The finished deal still shows its eighth trick.
  const float trick_number = static_cast<float>(std::min(s.completed_tricks() + 1, 8)) * 0.125f;
  for (int k = 0; k < 4; ++k) {
    const uint8_t card = s.trick[(s.trick_leader + k) & 3];
    if (card == kNoCard) continue;
    trick_block[card] = trick_number;
    place_block[card] = static_cast<float>(k + 1) * 0.25f;
  }
}

// [trump one-hot, value, mine, theirs, coinche level], once the auction is over.
void encode_contract(float* block, const GameState& s, int observer) {
  if (s.phase == kBidding) return;
  const Contract& c = s.contract;
  block[c.trump] = 1.0f;
  block[4] = value_feature(c.value);
  block[5 + (c.team == team_of(observer) ? 0 : 1)] = 1.0f;
  block[7] = static_cast<float>(c.coinche) * 0.5f;
}

CardSet trick_cards(const GameState& s) {
  CardSet cards = 0;
  for (uint8_t card : s.trick)
    if (card != kNoCard) cards |= card_bit(card);
  return cards;
}

CardSet played_by(const GameState& s, const DealHistory& h, int seat) {
  return h.played_by_seat[seat] | (s.trick[seat] != kNoCard ? card_bit(s.trick[seat]) : 0);
}

}  // namespace

void belief_observation_330(const GameState& s, const DealHistory& h, int o,
                            float out[kBeliefObservationSize]) {
  std::fill(out, out + kBeliefObservationSize, 0.0f);
  set_cards(out, s.hands[o], kRealSuits);
  for (int i = 0; i < 4; ++i)
    set_cards(out + 32 + 32 * i, played_by(s, h, (o + i) & 3), kRealSuits);
  encode_trick_order(out + 160, out + 192, s, h);
  encode_auction(out + 224, h.bids, first_bid_slot(s.dealer, o), kRealSuits);
  encode_contract(out + 296, s, o);
  encode_voids(out + 304, s, o, kRealSuits);
  encode_score(out + 316, s, o);
  out[320 + ((o - s.dealer) & 3)] = 1.0f;
  if (s.trick_count != 0) out[324 + suit_of(s.trick[s.trick_leader])] = 1.0f;
  out[328] = static_cast<float>(h.plays.size() / 4) * 0.125f;
  out[329] = static_cast<float>(s.trick_count) * 0.25f;
}

void belief_observation_304(const GameState& s, const DealHistory& h, int o,
                            const CardBeliefs* beliefs, float out[kMaskedBeliefObservationSize]) {
  std::fill(out, out + kMaskedBeliefObservationSize, 0.0f);
  set_cards(out, s.hands[o], kRealSuits);
  for (int i = 0; i < 4; ++i)
    set_cards(out + 32, played_by(s, h, (o + i) & 3), kRealSuits,
              static_cast<float>(i + 1) * 0.25f);
  encode_trick_order(out + 64, out + 96, s, h);
  encode_auction(out + 128, h.bids, first_bid_slot(s.dealer, o), kRealSuits);
  encode_contract(out + 200, s, o);
  if (!beliefs) return;
  const CardSet known = s.played | trick_cards(s) | s.hands[o];
  for (int i = 1; i < 4; ++i) {
    const int seat = (o + i) & 3;
    CardSet impossible = known;
    for (int card = 0; card < kNumCards; ++card)
      if (beliefs->weights[seat][card] == 0.0f) impossible |= card_bit(card);
    set_cards(out + 208 + 32 * (i - 1), impossible, kRealSuits);
  }
}

}  // namespace mirtal
