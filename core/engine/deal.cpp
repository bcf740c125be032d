#include "engine/deal.h"

#include "engine/setup.h"

namespace mirtal {

void shuffle_deck(Rng& shared_rng, CardSet hands[4]) {
  // A local generator stays in registers: the deck's byte stores could alias a referenced one.
  Rng rng = shared_rng;
  uint8_t deck[kNumCards];
  for (int i = 0; i < kNumCards; ++i) deck[i] = static_cast<uint8_t>(i);
  shuffle(rng, deck, kNumCards);
  for (int seat = 0; seat < 4; ++seat) {
    hands[seat] = 0;
    for (int k = 0; k < 8; ++k) hands[seat] |= card_bit(deck[seat * 8 + k]);
  }
  shared_rng = rng;
}

GameState random_deal(Rng& rng) {
  const int dealer = static_cast<int>(rng.next_u32() >> 30);
  CardSet hands[4];
  shuffle_deck(rng, hands);
  return deal_from_hands(hands, dealer);
}

}  // namespace mirtal
