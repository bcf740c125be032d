#include "bid/eval/eval_helpers.h"

#include <gtest/gtest.h>

#include <array>

#include "engine/bidding.h"
#include "test_support.h"

namespace mirtal {
namespace {

using test::cards_of;

std::array<int, 4> scores_of(CardSet hand) {
  return {trump_score(hand, 0), trump_score(hand, 1), trump_score(hand, 2), trump_score(hand, 3)};
}

TEST(EvalHelpers, TrumpScores) {
  const struct {
    const char* hand;
    std::array<int, 4> scores;
  } cases[] = {
      // Spades: weights 8 + 6 + 4 + 0, four trumps +4, ace of hearts +3, diamond void +3.
      {"Js 9s As 7s Ah Kh 7c 8c", {28, 11, 6, 9}},
      // The singleton ace of hearts is worth 3 + 1 to every other suit.
      {"Ah 7s 8s Qs 7d 8d 7c 8c", {1 + 2 + 4, 4, 4, 4}},
      // Five trumps: 7 and 8 weigh nothing, length +6; singleton diamond +1, club void +3.
      {"7s 8s Qs Ks Ts 7h 8h 7d", {5 + 6 + 1 + 3, 1 + 3, 3, 1}},
      // A finished deal leaves no cards: three voids whatever the trump.
      {"", {9, 9, 9, 9}},
  };
  for (const auto& c : cases) EXPECT_EQ(scores_of(cards_of(c.hand)), c.scores) << c.hand;
}

TEST(EvalHelpers, SuitProfile) {
  const CardSet hand = cards_of("Js 9s As 7s Ah Kh 7c 8c");
  const SuitProfile spades = suit_profile(hand, 0);
  EXPECT_EQ(spades.trump_count, 4);
  EXPECT_EQ(spades.score, 28);
  EXPECT_TRUE(spades.holds_jack);
  EXPECT_TRUE(spades.holds_nine);
  const SuitProfile diamonds = suit_profile(hand, 2);
  EXPECT_EQ(diamonds.trump_count, 0);
  EXPECT_EQ(diamonds.score, 6);
  EXPECT_FALSE(diamonds.holds_jack || diamonds.holds_nine);
}

TEST(EvalHelpers, BiddableTrump) {
  const std::pair<const char*, bool> cases[] = {
      {"Ks Qs", false}, {"7s 8s", false}, {"", false},     {"7s 8s Qs", true},
      {"Ts", true},     {"Js", true},     {"9s 7s", true}, {"As", true},
  };
  for (auto [holding, biddable] : cases)
    EXPECT_EQ(biddable_trump(cards_of(holding) | cards_of("Jh 9h Ah Th"), 0), biddable) << holding;
}

TEST(EvalHelpers, BidCodesAndLegalSet) {
  EXPECT_EQ(bid_code(8, 0), 1);
  EXPECT_EQ(bid_code(8, 3), 4);
  EXPECT_EQ(bid_code(13, 0), 21);
  EXPECT_EQ(bid_code(16, 3), 36);
  EXPECT_EQ(if_legal(uint64_t{1} << 5, 5), 5);
  EXPECT_EQ(if_legal(uint64_t{1} << 5, 6), 0);

  Rng rng = test::seeded_rng(11);
  GameState state = random_deal(rng);
  EXPECT_EQ(legal_action_set(state), legal_bids(state));
  state = test::random_position(rng, 3);
  EXPECT_EQ(legal_action_set(state), uint64_t{legal_plays(state)});
  state.phase = kDone;
  EXPECT_EQ(legal_action_set(state), 0u);
}

}  // namespace
}  // namespace mirtal
