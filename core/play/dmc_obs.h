// The card player's observation, written in a canonical suit order so that deals differing only
// by a renaming of suits look the same: trump first, the plain suits by the shape of the dealt
// hand.
#pragma once

#include "engine/history.h"
#include "engine/state.h"

namespace mirtal {

constexpr int kDmcObservationSize = 411;

// `suit[k]` is the suit in slot k; `place[t]` the slot of suit t.
struct SuitSlots {
  uint8_t suit[4];
  uint8_t place[4];
};

// Slot 0 the trump; then spades, hearts and diamonds among the plain suits the seat was dealt, by
// decreasing (count × 256 + rank byte), the lower suit first on equal keys; then clubs if dealt
// and plain, whatever its length; then the plain suits not dealt, in suit order.
SuitSlots suit_slots(const GameState& state, const DealHistory& history, int seat);

// The observation of the seat to act (phase Playing) and the slots it is written in.
SuitSlots dmc_observation(const GameState& state, const DealHistory& history,
                          float out[kDmcObservationSize]);

// A card set in slot coordinates: byte k is the byte of suit `slots.suit[k]`.
CardSet cards_in_slots(CardSet set, const SuitSlots& slots);
// The real card of a slot code.
constexpr int card_of_slot_code(int code, const SuitSlots& slots) {
  return make_card(slots.suit[code / 8], code % 8);
}

}  // namespace mirtal
