#include "engine/rng.h"

#include <cstring>

namespace mirtal {

Rng::Rng(const uint8_t seed[32]) {
  std::memcpy(s_, seed, sizeof s_);
  if ((s_[0] | s_[1] | s_[2] | s_[3]) == 0) s_[0] = 0x9E3779B97F4A7C15ull;
}

}  // namespace mirtal
