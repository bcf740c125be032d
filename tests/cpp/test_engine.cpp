// Whole random deals: invariants at every step, and the soundness check on records.
#include "engine/scoring.h"
#include "engine/state_check.h"
#include "test_support.h"

namespace mirtal {
namespace {

CardSet cards_in_trick(const GameState& s) {
  CardSet set = 0;
  for (uint8_t card : s.trick)
    if (card != kNoCard) set |= card_bit(card);
  return set;
}

TEST(RandomDeals, InvariantsHoldToTheEnd) {
  Rng rng = test::seeded_rng(3);
  for (int deal = 0; deal < 2000; ++deal) {
    GameState s = random_deal(rng);
    while (s.phase != kDone) {
      ASSERT_EQ(state_fault(s), "");
      CardSet all = s.played;
      for (CardSet hand : s.hands) {
        ASSERT_EQ(all & hand, 0u);
        all |= hand;
      }
      ASSERT_EQ(all, ~CardSet{0});
      if (s.phase == kPlaying) {
        CardSet completed = 0;
        for (int k = 0; k < s.completed_tricks(); ++k)
          for (uint8_t card : s.trick_history[k]) completed |= card_bit(card);
        ASSERT_EQ(completed | cards_in_trick(s), s.played);
        ASSERT_NE(legal_plays(s), 0u);
      }
      apply_action(s, random_member(rng, legal_action_set(s)));
    }
    ASSERT_EQ(state_fault(s), "");
    if (s.contract.value == 0) continue;  // all passed
    const int total = s.points[0] + s.points[1];
    const bool sweep = s.tricks_won[0] == 8 || s.tricks_won[1] == 8;
    EXPECT_EQ(total, sweep ? kCapotPoints : kDealPoints);
    const auto score = deal_score(s);
    EXPECT_TRUE(score[0] % 10 == 0 && score[1] % 10 == 0 && score[0] >= 0 && score[1] >= 0);
  }
}

TEST(StateFault, NamesTheOffendingField) {
  Rng rng = test::seeded_rng(5);
  const GameState good = test::random_position(rng, 6);
  ASSERT_EQ(state_fault(good), "");
  struct Case {
    const char* fault;
    void (*spoil)(GameState&);
  } cases[] = {
      {"phase 3", [](GameState& s) { s.phase = 3; }},
      {"current_player 4", [](GameState& s) { s.current_player = 4; }},
      {"contract trump 4", [](GameState& s) { s.contract.trump = 4; }},
      {"contract coinche 3", [](GameState& s) { s.contract.coinche = 3; }},
      {"belote 3", [](GameState& s) { s.belote[1] = 3; }},
      {"trick card 40 for seat", [](GameState& s) { s.trick[(s.trick_leader + 1) & 3] = 40; }},
      {"trick card 255 for seat", [](GameState& s) { s.trick[s.trick_leader] = kNoCard; }},
      {"trick history card 255 in trick 0", [](GameState& s) { s.trick_history[0][2] = kNoCard; }},
      {"trick history card 5 in trick 7", [](GameState& s) { s.trick_history[7][0] = 5; }},
      {"current_player", [](GameState& s) { s.current_player = s.trick_leader; }},
      {"total tricks_won 9", [](GameState& s) { s.tricks_won[0] = 8, s.tricks_won[1] = 1; }},
  };
  for (const Case& c : cases) {
    GameState bad = good;
    c.spoil(bad);
    EXPECT_EQ(state_fault(bad).rfind(c.fault, 0), 0u) << c.fault << " / " << state_fault(bad);
  }
}

// What each phase allows: nothing played before the first card, `played` as the tricks hold
// it, a finished deal voided or played to its eighth trick, values the auction makes.
TEST(StateFault, PhaseRules) {
  Rng rng = test::seeded_rng(6);
  const GameState bidding = random_deal(rng);
  GameState finished = test::random_position(rng, 32);
  while (finished.phase != kDone) finished = test::random_position(rng, 32);
  const GameState playing = test::random_position(rng, 9);
  struct Case {
    const GameState* good;
    const char* fault;
    void (*spoil)(GameState&);
  } cases[] = {
      {&bidding, "tricks_won 4 before any card is played",
       [](GameState& s) { s.tricks_won[0] = 4; }},
      {&bidding, "points 3 before any card", [](GameState& s) { s.points[1] = 3; }},
      {&bidding, "voids 2 before any card", [](GameState& s) { s.voids[3] = 2; }},
      {&bidding, "belote 1 before any card", [](GameState& s) { s.belote[0] = 1; }},
      {&bidding, "played 16", [](GameState& s) { s.played = 16; }},
      {&bidding, "bid_value 7", [](GameState& s) { s.bid_value = 7; }},
      {&bidding, "bid_value 17", [](GameState& s) { s.bid_value = 17; }},
      {&bidding, "contract value 24", [](GameState& s) { s.contract.value = 24; }},
      {&playing, "played", [](GameState& s) { s.played |= s.hands[0]; }},
      {&finished, "total tricks_won in a finished deal 7",
       [](GameState& s) { --s.tricks_won[s.tricks_won[0] ? 0 : 1]; }},
      {&finished, "trick card", [](GameState& s) { std::swap(s.trick[0], s.trick[1]); }},
      {&finished, "trick_count in a finished deal 3", [](GameState& s) { s.trick_count = 3; }},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(state_fault(*c.good), "");
    GameState bad = *c.good;
    c.spoil(bad);
    EXPECT_EQ(state_fault(bad).rfind(c.fault, 0), 0u) << c.fault << " / " << state_fault(bad);
  }
  // A deal voided by four passes is accepted.
  GameState voided = random_deal(rng);
  for (int i = 0; i < 4; ++i) apply_action(voided, kPass);
  EXPECT_EQ(state_fault(voided), "");
}

}  // namespace
}  // namespace mirtal
