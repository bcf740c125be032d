#include "play/dmc_obs.h"

#include <algorithm>

#include "engine/observation_blocks.h"

namespace mirtal {

namespace {

constexpr int kHand = 0, kTrick = 32, kEarlier = 160, kValue = 256, kOurs = 257,
              kCoincheLevel = 258, kVoids = 259, kScore = 271, kAuction = 275, kTrickOfCard = 347,
              kPlaceOfCard = 379;
constexpr int kClubs = 3;

}  // namespace

SuitSlots suit_slots(const GameState& state, const DealHistory& history, int seat) {
  const int trump = state.contract.trump;
  const CardSet dealt = state.hands[seat] | history.played_by_seat[seat];
  SuitSlots slots;
  int filled = 0;
  slots.suit[filled++] = static_cast<uint8_t>(trump);
  const auto key = [&](int suit) {
    const unsigned byte = suit_byte(dealt, suit);
    return std::popcount(byte) * 256 + static_cast<int>(byte);
  };
  int ranked[3], count = 0;
  for (int suit = 0; suit < kClubs; ++suit)
    if (suit != trump && key(suit) > 0) ranked[count++] = suit;
  std::stable_sort(ranked, ranked + count, [&](int a, int b) { return key(a) > key(b); });
  for (int k = 0; k < count; ++k) slots.suit[filled++] = static_cast<uint8_t>(ranked[k]);
  if (trump != kClubs && key(kClubs) > 0) slots.suit[filled++] = kClubs;
  for (int suit = 0; suit < 4; ++suit)
    if (suit != trump && key(suit) == 0) slots.suit[filled++] = static_cast<uint8_t>(suit);
  for (int k = 0; k < 4; ++k) slots.place[slots.suit[k]] = static_cast<uint8_t>(k);
  return slots;
}

CardSet cards_in_slots(CardSet set, const SuitSlots& slots) {
  CardSet result = 0;
  for (int k = 0; k < 4; ++k) result |= CardSet{suit_byte(set, slots.suit[k])} << suit_shift(k);
  return result;
}

SuitSlots dmc_observation(const GameState& s, const DealHistory& h,
                          float out[kDmcObservationSize]) {
  std::fill(out, out + kDmcObservationSize, 0.0f);
  const int me = s.current_player;
  const SuitSlots slots = suit_slots(s, h, me);
  const uint8_t* place = slots.place;

  set_cards(out + kHand, s.hands[me], place);
  encode_table_cards(out + kTrick, out + kEarlier, s, h, me, place);
  encode_voids(out + kVoids, s, me, place);

  const Contract& c = s.contract;
  out[kValue] = value_feature(c.value);
  out[kOurs] = c.team == team_of(me) ? 1.0f : 0.0f;
  out[kCoincheLevel] = static_cast<float>(c.coinche) * 0.5f;
  encode_score(out + kScore, s, me);

  encode_auction(out + kAuction, h.bids, first_bid_slot(s.dealer, me), place);
  encode_play_order(out + kTrickOfCard, out + kPlaceOfCard, h.plays, place);
  return slots;
}

}  // namespace mirtal
