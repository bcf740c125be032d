// Suit bytes seen in strength order, and their card points, for the solver's bit arithmetic.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "engine/card.h"

namespace mirtal {

// A trump suit byte re-indexed by trump strength: bit k for the trump of strength k, so that
// trumps compare like plain cards of a byte in rank order.
inline constexpr std::array<uint8_t, 256> kByTrumpStrength = [] {
  std::array<uint8_t, 256> table{};
  for (int byte = 0; byte < 256; ++byte)
    for (int rank = 0; rank < 8; ++rank)
      if ((byte >> rank) & 1) table[byte] |= static_cast<uint8_t>(1u << kTrumpStrength[rank]);
  return table;
}();

// The inverse: rank positions of a strength-indexed trump byte.
inline constexpr std::array<uint8_t, 256> kTrumpRanksOfStrengths = [] {
  std::array<uint8_t, 256> table{};
  for (int byte = 0; byte < 256; ++byte) table[kByTrumpStrength[byte]] = static_cast<uint8_t>(byte);
  return table;
}();

// Trump points by trump strength, weakest first; like plain points, they never decrease.
inline constexpr std::array<uint8_t, 8> kTrumpPointsByStrength = [] {
  std::array<uint8_t, 8> table{};
  for (int rank = 0; rank < 8; ++rank) table[kTrumpStrength[rank]] = kTrumpPoints[rank];
  return table;
}();

// Card points of every strength-indexed trump byte (plain bytes: kPlainPointsOfByte).
inline constexpr auto kTrumpPointsOfStrengths =
    points_of_bytes([](int strength) { return kTrumpPointsByStrength[strength]; });

// The `count` lowest bits of an ordered byte (all of it when it has fewer).
constexpr unsigned lowest_bits(unsigned byte, int count) {
  unsigned kept = 0;
  for (; count > 0 && byte; --count) {
    kept |= byte & (0u - byte);
    byte &= byte - 1;
  }
  return kept;
}

// Bits of an ordered byte above its every bit in `others`.
constexpr unsigned bits_above(unsigned byte, unsigned others) {
  return others ? byte & ~((2u << (31 - std::countl_zero(others))) - 1) : byte;
}

}  // namespace mirtal
