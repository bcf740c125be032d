// The generator's stream and the uniform choice of a set member.
#include "engine/rng.h"

#include <cstring>

#include "test_support.h"

namespace mirtal {
namespace {

TEST(Rng, StreamIsXoshiro256StarStar) {
  // Outputs of the published generator from the state (1, 2, 3, 4), the first ones and the
  // 1001st; the all-zero seed, which would stay zero for ever, starts from the remapped state.
  const uint64_t counting[4] = {1, 2, 3, 4};
  uint8_t seed[32], zeros[32] = {};
  std::memcpy(seed, counting, sizeof seed);
  Rng rng(seed), remapped(zeros);
  for (uint64_t expected : {0x2d00ull, 0x0ull, 0x5a007080ull, 0x10e0000000009d80ull})
    EXPECT_EQ(rng.next(), expected);
  for (int i = 4; i < 1000; ++i) rng.next();
  EXPECT_EQ(rng.next(), 0x2a92e0efd80f6ab6ull);
  for (int i = 0; i < 1000; ++i) remapped.next();
  EXPECT_EQ(remapped.next(), 0xe14709a0a813d3daull);
}

TEST(Rng, FromSeedExpandsBySplitmix64) {
  // The published splitmix64 outputs from state 0 make the state of seed 0.
  const uint64_t splitmix_from_zero[4] = {0xe220a8397b1dcdafull, 0x6e789e6aa1b965f4ull,
                                          0x06c45d188009454full, 0xf88bb8a8724c81ecull};
  uint8_t bytes[32];
  std::memcpy(bytes, splitmix_from_zero, sizeof bytes);
  Rng expected(bytes), seeded = Rng::from_seed(0), other = Rng::from_seed(1);
  bool differs = false;
  for (int i = 0; i < 8; ++i) {
    const uint64_t value = seeded.next();
    EXPECT_EQ(value, expected.next());
    differs |= value != other.next();
  }
  EXPECT_TRUE(differs);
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
      ASSERT_EQ(nth_set_bit(cards, index), counted_from_the_bottom(cards, index))
          << std::hex << cards;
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
