#include "search/alpha_mu.h"

#include <gtest/gtest.h>

#include "engine/play.h"
#include "test_support.h"

namespace mirtal {
namespace {

using test::open_position;
using test::seeded_rng;

// The joint search and the plain one on the same drawn worlds: the card scores of both, in
// ascending card order (the joint ones carry NS's points / 1000 as their tie-break).
struct BothSearches {
  ScoreDdResult joint, plain;
};

BothSearches search_both(const GameState& s, uint32_t worlds, uint64_t seed) {
  DedeRecord record;
  dede_start_deal(record, s, s.current_player);
  DdTables tables;
  AlphaMuParams params;
  params.base.worlds = worlds;
  params.base.solve_from_cards = 32;
  params.joint_from_cards = 32;
  Rng rng = seeded_rng(seed);
  const auto joint = alpha_mu_search(s, record, tables, params, rng, {});
  rng = seeded_rng(seed);
  const auto plain = score_dd_search(s, record, tables, params.base, rng, {});
  EXPECT_TRUE(joint && plain);
  EXPECT_EQ(joint->worlds, plain->worlds);
  return {*joint, *plain};
}

TEST(AlphaMu, OneWorldHasNothingToFuseAndScoresAsItsSolve) {
  Rng deals = seeded_rng(31);
  for (int played : {8, 13, 18, 22, 25}) {
    const GameState s = open_position(deals, played);
    const BothSearches r = search_both(s, 1, 3100 + played);
    ASSERT_EQ(r.joint.count, r.plain.count);
    for (int i = 0; i < r.joint.count; ++i) {
      EXPECT_EQ(r.joint.cards[i].card, r.plain.cards[i].card);
      EXPECT_NEAR(r.joint.cards[i].score, r.plain.cards[i].score, 0.26) << played;
    }
  }
}

TEST(AlphaMu, OneNextCardForWorldsThatLookAlikeIsWorthAtMostTheSolvesAverage) {
  // Choosing the next card once for every world that shows the same play can only lose
  // against choosing it world by world; with enough worlds to share plays, somewhere it does.
  Rng deals = seeded_rng(32);
  bool lost_somewhere = false;
  for (int k = 0; k < 12; ++k) {
    const GameState s = open_position(deals, 14 + k % 6);
    const BothSearches r = search_both(s, 48, 3200 + k);
    const int sign = team_of(s.current_player) == 0 ? 1 : -1;
    for (int i = 0; i < r.joint.count; ++i) {
      const float loss = sign * (r.plain.cards[i].score - r.joint.cards[i].score);
      EXPECT_GE(loss, -0.26f) << k;
      lost_somewhere = lost_somewhere || loss > 1;
    }
  }
  EXPECT_TRUE(lost_somewhere);
}

TEST(AlphaMu, AJointSearchTooSlowForHalfTheTimeLeavesTheOtherHalfToThePlainOne) {
  Rng deals = seeded_rng(35);
  const GameState s = open_position(deals, 4);
  DedeRecord record;
  dede_start_deal(record, s, s.current_player);
  DdTables tables;
  uint64_t now = 0;
  AlphaMuParams params;
  params.base.time_ms = 64 / card_count(s.hands[s.current_player]);  // 8 ms for the hand
  params.base.clock = SearchClock{test::hurried_clock, &now};
  params.joint_from_cards = 32;
  Rng rng = seeded_rng(36);
  const auto r = alpha_mu_search(s, record, tables, params, rng, {});
  ASSERT_TRUE(r);
  EXPECT_GE(r->worlds, 1u);
  EXPECT_NE(r->valuation, WorldValuation::kSolved) << "28 cards left, 8 ms: played out";
  EXPECT_LE(now, 14000000u) << "the deadline holds, give or take a poll";
}

TEST(AlphaMu, InterruptReturnsNothingAndLeavesTheGenerator) {
  Rng deals = seeded_rng(33);
  const GameState s = open_position(deals, 16);
  DedeRecord record;
  dede_start_deal(record, s, s.current_player);
  DdTables tables;
  test::CountingInterrupt interrupt{0, 3};
  AlphaMuParams params;
  params.base.worlds = 64;
  params.joint_from_cards = 32;
  Rng rng = seeded_rng(34);
  const Rng before = rng;
  EXPECT_FALSE(alpha_mu_search(s, record, tables, params, rng, interrupt.check()));
  EXPECT_EQ(rng.next(), Rng(before).next());
}

}  // namespace
}  // namespace mirtal
