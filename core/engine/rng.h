// The environment's random generator: xoshiro256** with unbiased bounded draws.
#pragma once

#include <bit>
#include <concepts>
#include <cstdint>

#include "engine/card.h"

namespace mirtal {

class Rng {
 public:
  // Seeds from 32 bytes; an all-zero seed (the one stuck state) is remapped.
  explicit Rng(const uint8_t seed[32]);
  // The 256-bit state expanded from one 64-bit seed by splitmix64, so that nearby seeds
  // (0, 1, 2...) still give unrelated streams.
  static Rng from_seed(uint64_t seed);

  uint64_t next() {
    const uint64_t result = std::rotl(s_[1] * 5, 7) * 9;
    const uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = std::rotl(s_[3], 45);
    return result;
  }

  uint32_t next_u32() { return static_cast<uint32_t>(next() >> 32); }

  // Uniform in [0, bound), bound > 0 (Lemire's multiply-and-reject).
  uint32_t below(uint32_t bound) {
    uint64_t m = uint64_t{next_u32()} * bound;
    if (static_cast<uint32_t>(m) < bound) {
      const uint32_t threshold = -bound % bound;
      while (static_cast<uint32_t>(m) < threshold) m = uint64_t{next_u32()} * bound;
    }
    return static_cast<uint32_t>(m >> 32);
  }

  // Uniform in [0, 1) with 24 random bits.
  float uniform_float() { return static_cast<float>(next() >> 40) * 0x1.0p-24f; }

 private:
  uint64_t s_[4];
};

// A uniformly chosen member of a non-empty set, by ascending rank; a card set is narrowed
// from 32 bits, an action set from 64.
template <std::unsigned_integral Set>
inline int random_member(Rng& rng, Set set) {
  return nth_set_bit(set, rng.below(static_cast<uint32_t>(std::popcount(set))));
}

// A uniform permutation of `count` items (Fisher-Yates from the top).
template <class T>
inline void shuffle(Rng& rng, T* items, uint32_t count) {
  for (uint32_t i = count; i >= 2; --i) {
    const uint32_t j = rng.below(i);
    const T tmp = items[i - 1];
    items[i - 1] = items[j];
    items[j] = tmp;
  }
}

}  // namespace mirtal
