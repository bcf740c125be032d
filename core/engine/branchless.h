// Selections by masks rather than jumps, for the engine's hot paths.
#pragma once

#include <cstdint>
#include <type_traits>

namespace mirtal {

// In random and searched play the engine's conditions are coin tosses, and the compiler turns
// plain conditional expressions into jumps that then mispredict; these helpers keep them as
// data. `if_true` when `condition` holds, else `if_false`.
template <class Bits = uint32_t>
constexpr Bits select_bits(bool condition, std::type_identity_t<Bits> if_true, std::type_identity_t<Bits> if_false) {
  const Bits mask = Bits{0} - static_cast<Bits>(condition);
  return (if_true & mask) | (if_false & ~mask);
}

// `a` when it is not empty, else `b`.
constexpr uint32_t first_nonempty(uint32_t a, uint32_t b) { return a | (b & (0u - static_cast<uint32_t>(a == 0))); }

}  // namespace mirtal
