// Selections without jumps, for the engine's hot paths.
#pragma once

#include <cstdint>
#include <type_traits>

namespace mirtal {

// In random play the engine's conditions are coin tosses, and the compiler turns conditional
// expressions into jumps that then mispredict, or into masks that take three instructions
// where a conditional move takes one; on x86-64 these helpers write the conditional move.

// `if_true` when `condition` holds, else `if_false`.
template <class Bits = uint32_t>
constexpr Bits select_bits(bool condition, std::type_identity_t<Bits> if_true,
                           std::type_identity_t<Bits> if_false) {
#if defined(__x86_64__)
  if (!std::is_constant_evaluated()) {
    asm("test %2, %2\n\tcmovne %1, %0"
        : "+r"(if_false)
        : "r"(if_true), "r"(Bits{condition})
        : "cc");
    return if_false;
  }
#endif
  const Bits mask = Bits{0} - Bits{condition};
  return (if_true & mask) | (if_false & ~mask);
}

// `a` when it is not empty, else `b`.
constexpr uint32_t first_nonempty(uint32_t a, uint32_t b) {
#if defined(__x86_64__)
  if (!std::is_constant_evaluated()) {
    asm("test %0, %0\n\tcmove %1, %0" : "+r"(a) : "r"(b) : "cc");
    return a;
  }
#endif
  return a | (b & (0u - uint32_t{a == 0}));
}

}  // namespace mirtal
