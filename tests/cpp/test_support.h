// Shared fixtures: seeded generators, positions from text, and the random-deal driver.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "base/interrupt.h"
#include "engine/actions.h"
#include "engine/bidding.h"
#include "engine/cfn.h"
#include "engine/deal.h"
#include "engine/play.h"
#include "engine/rng.h"
#include "engine/setup.h"
#include "engine/state.h"

namespace mirtal::test {

inline Rng seeded_rng(uint64_t seed) {
  uint8_t bytes[32] = {};
  std::memcpy(bytes, &seed, sizeof seed);
  bytes[31] = 0x5A;
  return Rng(bytes);
}

// A position written in the notation; fails the test when the line does not read.
inline GameState cfn_position(std::string_view line) {
  CfnReading reading = from_cfn(line);
  EXPECT_EQ(reading.error, "") << line;
  return reading.state;
}

// Card from notation letters, e.g. "Th" for the ten of hearts.
inline int card_of(std::string_view text) {
  constexpr std::string_view kRanks = "789JQKTA", kSuits = "shdc";
  return make_card(static_cast<int>(kSuits.find(text[1])), static_cast<int>(kRanks.find(text[0])));
}

// Cards from space-separated notation letters: "As Th 7c".
inline CardSet cards_of(std::string_view text) {
  CardSet set = 0;
  for (size_t i = 0; i + 1 < text.size(); i += 3) set |= card_bit(card_of(text.substr(i, 2)));
  return set;
}

// A random deal bid at random until a contract is reached, then `cards` random cards played.
// Deals that all seats pass are redealt.
inline GameState random_position(Rng& rng, int cards) {
  for (;;) {
    GameState state = random_deal(rng);
    while (state.phase == kBidding) apply_bid(state, random_member(rng, legal_bids(state)));
    if (state.phase != kPlaying) continue;
    for (int i = 0; i < cards && state.phase == kPlaying; ++i)
      play_card(state, random_member(rng, legal_plays(state)));
    return state;
  }
}

// A search clock (nanoseconds) that moves on by a millisecond at every reading of `*context`.
inline uint64_t hurried_clock(void* context) {
  return (*static_cast<uint64_t*>(context) += 1000000);
}

// A random_position whose seat to move has more than one legal card.
inline GameState open_position(Rng& rng, int cards) {
  for (;;) {
    const GameState s = random_position(rng, cards);
    if (s.phase == kPlaying && card_count(legal_plays(s)) > 1) return s;
  }
}

// Plays `deals` seeded random positions (random_position with no card played) to the end,
// each card chosen by `choose(state, rng)`; stops at the first failure or illegal card.
template <typename Choose>
void play_random_deals(uint64_t seed, int deals, Choose choose) {
  Rng rng = seeded_rng(seed);
  for (int deal = 0; deal < deals; ++deal) {
    GameState state = random_position(rng, 0);
    while (state.phase == kPlaying) {
      const int card = choose(state, rng);
      if (::testing::Test::HasFailure()) return;
      ASSERT_TRUE(card >= 0 && card < kNumCards && contains(legal_plays(state), card))
          << to_cfn(state);
      play_card(state, card);
    }
  }
}

// Answers true from its `stop_at`-th poll on, counting the polls.
struct CountingInterrupt {
  int polls = 0, stop_at;
  InterruptCheck check() {
    return InterruptCheck{[](void* self) {
                            auto& me = *static_cast<CountingInterrupt*>(self);
                            return ++me.polls >= me.stop_at;
                          },
                          this};
  }
};

}  // namespace mirtal::test
