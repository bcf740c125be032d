#include "engine/rng.h"

#include <cstring>

namespace mirtal {

Rng::Rng(const uint8_t seed[32]) {
  std::memcpy(s_, seed, sizeof s_);
  if ((s_[0] | s_[1] | s_[2] | s_[3]) == 0) s_[0] = 0x9E3779B97F4A7C15ull;
}

void shuffle_deck(Rng& shared_rng, CardSet hands[4]) {
  // A local generator stays in registers: the deck's byte stores could alias a referenced one.
  Rng rng = shared_rng;
  uint8_t deck[kNumCards];
  for (int i = 0; i < kNumCards; ++i) deck[i] = static_cast<uint8_t>(i);
  for (uint32_t i = kNumCards; i >= 2; --i) {
    const uint32_t j = rng.below(i);
    const uint8_t tmp = deck[i - 1];
    deck[i - 1] = deck[j];
    deck[j] = tmp;
  }
  for (int seat = 0; seat < 4; ++seat) {
    hands[seat] = 0;
    for (int k = 0; k < 8; ++k) hands[seat] |= card_bit(deck[seat * 8 + k]);
  }
  shared_rng = rng;
}

}  // namespace mirtal
