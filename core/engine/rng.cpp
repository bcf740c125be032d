#include "engine/rng.h"

#include <cstring>

namespace mirtal {

Rng::Rng(const uint8_t seed[32]) {
  std::memcpy(s_, seed, sizeof s_);
  if ((s_[0] | s_[1] | s_[2] | s_[3]) == 0) s_[0] = 0x9E3779B97F4A7C15ull;
}

Rng Rng::from_seed(uint64_t seed) {
  uint8_t bytes[32];
  for (int word = 0; word < 4; ++word) {
    seed += 0x9E3779B97F4A7C15ull;
    uint64_t z = seed;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    std::memcpy(bytes + 8 * word, &z, sizeof z);
  }
  return Rng(bytes);
}

}  // namespace mirtal
