// Random play-outs: the whole-trick loop against the engine's step, action by action.
#include "search/rollout.h"

#include <cstring>

#include "engine/scoring.h"
#include "test_support.h"

namespace mirtal {
namespace {

// The plain form of a random play-out, which the whole-trick loop must reproduce: one uniform
// legal action at a time through the engine's step.
bool stepwise_playout(GameState& s, Rng& rng, std::array<int16_t, 2>& score) {
  while (s.phase != kDone) {
    const uint64_t legal = legal_action_set(s);
    if (!legal) return false;
    apply_action(s, random_member(rng, legal));
  }
  score = deal_score(s);
  return true;
}

// Same outcome, same final record byte for byte, same number of draws.
void expect_same_as_stepwise(const GameState& start, const Rng& rng) {
  GameState fast = start, step = start;
  Rng fast_rng = rng, step_rng = rng;
  std::array<int16_t, 2> fast_score{-1, -1}, step_score{-1, -1};
  const bool fast_ok = random_playout(fast, fast_rng, fast_score);
  EXPECT_EQ(fast_ok, stepwise_playout(step, step_rng, step_score)) << to_cfn(start);
  EXPECT_EQ(std::memcmp(&fast, &step, sizeof fast), 0) << to_cfn(start);
  EXPECT_EQ(fast_score, step_score) << to_cfn(start);
  EXPECT_EQ(fast_rng.next(), step_rng.next()) << to_cfn(start);
}

TEST(NthLegalBid, MatchesNthSetBitOnEveryLegalBidSet) {
  CardSet none[4] = {};
  GameState s = deal_from_hands(none, 0);
  for (int value : {0, 8, 9, 12, 15, 16, 25})
    for (int coinche = 0; coinche < 3; ++coinche)
      for (int bidder = 0; bidder < 4; ++bidder)
        for (int seat = 0; seat < 4; ++seat) {
          s.bid_value = static_cast<uint8_t>(value);
          s.bid_coinche = static_cast<uint8_t>(coinche);
          s.bid_player = static_cast<uint8_t>(bidder);
          s.current_player = static_cast<uint8_t>(seat);
          const BidSet legal = legal_bids(s);
          for (unsigned index = 0; index < static_cast<unsigned>(std::popcount(legal)); ++index)
            ASSERT_EQ(nth_legal_bid(legal, index), nth_set_bit(legal, index)) << std::hex << legal;
        }
}

TEST(RandomPlayout, MatchesStepwisePlayFromEveryStage) {
  Rng rng = test::seeded_rng(21);
  for (int n = 0; n < 300; ++n) {
    GameState bidding = random_deal(rng);
    expect_same_as_stepwise(bidding, rng);
    for (int bids = 0; bids < 2 && bidding.phase == kBidding; ++bids)
      apply_bid(bidding, random_member(rng, legal_bids(bidding)));
    expect_same_as_stepwise(bidding, rng);
    // Inside tricks and between them, up to the finished deal.
    for (int cards : {0, 1, 2, 3, 6, 17, 31, 32})
      expect_same_as_stepwise(test::random_position(rng, cards), rng);
  }
}

TEST(RandomPlayout, MatchesStepwisePlayOnUnsoundHands) {
  // Analysis set-ups may hold short, long or overlapping hands: play stops, or goes on,
  // exactly where card-by-card play does.
  const struct {
    const char* name;
    int from, to;   // a card of seat `from` given to seat `to`
    bool keep;      // the card stays with `from` too
  } damages[] = {
      {"short hand", 2, -1, false}, {"nine cards", 2, 0, false}, {"shared card", 3, 1, true}};
  Rng rng = test::seeded_rng(22);
  for (const auto& damage : damages) {
    for (int n = 0; n < 100; ++n) {
      CardSet hands[4];
      shuffle_deck(rng, hands);
      const int card = random_member(rng, hands[damage.from]);
      if (!damage.keep) hands[damage.from] &= ~card_bit(card);
      if (damage.to >= 0) hands[damage.to] |= card_bit(card);
      GameState s = deal_from_hands(hands, n & 3);
      set_contract(s, n % 4, 80, n & 1, 0);
      start_play(s);
      SCOPED_TRACE(damage.name);
      expect_same_as_stepwise(s, rng);
    }
  }
}

TEST(SumPlayouts, AddsEveryPlayoutAndStopsWhenAsked) {
  Rng rng = test::seeded_rng(23);
  const GameState start = random_deal(rng);
  Rng one_by_one = rng;
  float expected[2] = {0, 0};
  for (int i = 0; i < 3000; ++i) {
    GameState copy = start;
    std::array<int16_t, 2> score;
    ASSERT_TRUE(random_playout(copy, one_by_one, score));
    expected[0] += score[0];
    expected[1] += score[1];
  }
  float sums[2] = {0, 0};
  EXPECT_EQ(sum_playouts(start, rng, 3000, sums), PlayoutsEnd::kDone);
  EXPECT_EQ(sums[0], expected[0]);
  EXPECT_EQ(sums[1], expected[1]);
  EXPECT_EQ(rng.next(), one_by_one.next());

  test::CountingInterrupt interrupt{0, 2};
  EXPECT_EQ(sum_playouts(start, rng, 1u << 30, sums, interrupt.check()), PlayoutsEnd::kInterrupted);
  EXPECT_EQ(interrupt.polls, 2);

  CardSet short_hands[4] = {0x1, 0x2, 0, 0};
  GameState stuck = deal_from_hands(short_hands, 0);
  start_play(stuck);
  EXPECT_EQ(sum_playouts(stuck, rng, 5, sums), PlayoutsEnd::kNoLegalCard);
}

}  // namespace
}  // namespace mirtal
