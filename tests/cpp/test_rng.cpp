// The generator's stream and the uniform choice of a set member.
#include "engine/rng.h"

#include <cstring>

#include "test_support.h"

namespace mirtal {
namespace {

// xoshiro256** as published, one 64-bit word at a time.
uint64_t reference_next(uint64_t s[4]) {
  const uint64_t result = std::rotl(s[1] * 5, 7) * 9;
  const uint64_t t = s[1] << 17;
  s[2] ^= s[0];
  s[3] ^= s[1];
  s[1] ^= s[2];
  s[0] ^= s[3];
  s[2] ^= t;
  s[3] = std::rotl(s[3], 45);
  return result;
}

TEST(Rng, StreamIsXoshiro256StarStar) {
  uint8_t pattern[32], zeros[32] = {};
  for (int i = 0; i < 32; ++i) pattern[i] = static_cast<uint8_t>(i * 37 + 1);
  for (const uint8_t* seed : {pattern, zeros}) {
    uint64_t state[4];
    std::memcpy(state, seed, sizeof state);
    // The all-zero state would stay zero for ever.
    if (seed == zeros) state[0] = 0x9E3779B97F4A7C15ull;
    Rng rng(seed);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(rng.next(), reference_next(state)) << "output " << i;
  }
}

template <typename Set>
int counted_from_the_bottom(Set set, unsigned index) {
  for (; index > 0; --index) set &= set - 1;
  return std::countr_zero(set);
}

TEST(NthSetBit, MatchesCountingFromTheBottom) {
  Rng rng = test::seeded_rng(9);
  for (int n = 0; n < 2000; ++n) {
    // Sparse and dense sets alike.
    const uint64_t set = (rng.next() & rng.next()) | (n & 1 ? rng.next() : 0);
    const CardSet cards = static_cast<CardSet>(set);
    for (unsigned index = 0; index < static_cast<unsigned>(std::popcount(set)); ++index)
      ASSERT_EQ(nth_set_bit(set, index), counted_from_the_bottom(set, index)) << std::hex << set;
    for (unsigned index = 0; index < static_cast<unsigned>(std::popcount(cards)); ++index)
      ASSERT_EQ(nth_set_bit(cards, index), counted_from_the_bottom(cards, index)) << std::hex << cards;
  }
}

TEST(RandomMember, CardSetsChooseAsActionSets) {
  // A card set is narrowed from 32 bits, an action set from 64: the same set and draw must
  // give the same member.
  Rng sets = test::seeded_rng(10);
  for (int n = 0; n < 5000; ++n) {
    CardSet set = static_cast<CardSet>(sets.next());
    for (int thin = n % 4; thin > 0; --thin) set &= static_cast<CardSet>(sets.next());
    if (!set) continue;
    Rng a = sets, b = sets;
    ASSERT_EQ(random_member(a, set), random_member(b, uint64_t{set})) << std::hex << set;
    ASSERT_EQ(a.next(), b.next());
  }
}

}  // namespace
}  // namespace mirtal
