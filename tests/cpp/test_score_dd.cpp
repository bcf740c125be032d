#include "search/score_dd.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/play.h"
#include "engine/scoring.h"
#include "engine/setup.h"
#include "play/heuristic_play.h"
#include "search/dd/solver.h"
#include "search/play_inference.h"
#include "test_support.h"

namespace mirtal {
namespace {

using test::open_position;
using test::seeded_rng;

// Beliefs that know every hand, so that the search sees the one world.
DedeRecord seeing_record(const GameState& s) {
  DedeRecord record;
  record.beliefs = CardBeliefs{};
  record.beliefs->observer = s.current_player;
  for (int seat = 0; seat < kNumSeats; ++seat)
    for (CardSet c = s.hands[seat]; c; c &= c - 1)
      record.beliefs->weights[seat][lowest_card(c)] = 1;
  return record;
}

TEST(ScoreDd, ScoreDifferenceOfWorkedContracts) {
  // Trump spades; seat 0 holds the queen and king of spades (the belote) where the case says.
  const CardSet hands[4] = {
      test::cards_of("Qs Ks 7h 8h 9h Jh Qh Kh"), test::cards_of("7s 8s 9s Js Ts As Th 7d"),
      test::cards_of("8d Jd Qd Kd Td Ad 7c 8c"), test::cards_of("9c Jc Qc Kc Tc Ac Ah 9d")};
  const GameState base = deal_from_hands(hands, 3);
  struct Case {
    int value, team, coinche, ns_points;
    bool ns_belote_hand;
    int expected;  // NS score minus EW score
  } cases[] = {
      {80, 0, 0, 100, false, 180 - 60},  // made
      {80, 0, 0, 70, false, -240},       // failed: the defenders take 160 + 80
      {80, 0, 0, 62, true, 160 - 100},   // the belote makes it: 62 + 20, rounded
      {80, 0, 0, 252, false, 330},       // capot by the declarers
      {80, 1, 0, 0, false, -330},        // capot by EW, the declarers
      {80, 0, 1, 90, false, 320},        // coinched and made
      {80, 1, 1, 90, false, 320},        // EW coinched, failed with 72: NS take 160 + 160
      {250, 0, 0, 240, false, -410},     // a capot contract missing a trick
  };
  for (const Case& c : cases) {
    GameState s = base;
    set_contract(s, 0, c.value, c.team, c.coinche);
    start_play(s);
    if (!c.ns_belote_hand) {  // the king of spades changes places with seat 1's 7 of diamonds
      const CardSet exchanged = test::cards_of("Ks 7d");
      s.hands[0] ^= exchanged;
      s.hands[1] ^= exchanged;
    }
    EXPECT_EQ(score_difference(s, c.ns_points), c.expected)
        << c.value << " " << c.team << " " << c.coinche << " " << c.ns_points;
  }
}

TEST(ScoreDd, ScoreDifferenceAgreesWithTheScoringOfPlayedOutDeals) {
  // Belote shown or not, made or failed: the final score read off the start of the deal.
  Rng rng = seeded_rng(21);
  for (int deal = 0; deal < 300; ++deal) {
    const GameState start = test::random_position(rng, deal % 20);
    GameState end = start;
    while (end.phase == kPlaying) play_card(end, heuristic_play(end));
    // NS with a trick of no points and nothing else reads as EW taking every trick.
    if (end.points[0] == 0 && end.tricks_won[0] > 0) continue;
    const auto score = deal_score(end);
    EXPECT_EQ(score_difference(start, end.points[0]), score[0] - score[1]) << to_cfn(start);
  }
}

TEST(ScoreDd, OneWorldIsValuedByTheScoreOfItsExactValues) {
  Rng rng = seeded_rng(22);
  DdTables tables, oracle_tables;
  for (int played : {0, 9, 17, 24}) {
    Rng deals = seeded_rng(2200 + played);
    const GameState s = open_position(deals, played);
    DedeRecord record = seeing_record(s);
    ScoreDdParams budget;
    budget.time_ms = 100000;
    budget.solve_from_cards = 32;
    const auto r = score_dd_search(s, record, tables, budget, rng, {});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->worlds, 1u);
    EXPECT_EQ(r->valuation, WorldValuation::kSolved);
    const DdRootResult exact = dd_solve_root(s, oracle_tables);
    int best = -100000;
    for (int i = 0; i < exact.count; ++i) {
      const int value = score_difference(s, exact.entries[i].value);
      for (int j = 0; j < r->count; ++j)
        if (r->cards[j].card == exact.entries[i].card) {
          EXPECT_EQ(r->cards[j].score, value);
        }
      best = std::max(best, team_of(s.current_player) == 0 ? value : -value);
    }
    for (int j = 0; j < r->count; ++j)
      if (r->cards[j].card == r->best_card) {
        EXPECT_EQ(team_of(s.current_player) == 0 ? r->cards[j].score : -r->cards[j].score, best);
      }
  }
}

TEST(ScoreDd, CountBudgetAndValuationByCardsLeft) {
  Rng deals = seeded_rng(23);
  DdTables tables;
  for (int played : {2, 14}) {
    const GameState s = open_position(deals, played);
    DedeRecord record;
    dede_start_deal(record, s, s.current_player);
    for (int solve_from : {32, 24, 0}) {
      ScoreDdParams budget;
      budget.worlds = 7;
      budget.solve_from_cards = solve_from;
      Rng rng = seeded_rng(24);
      const auto r = score_dd_search(s, record, tables, budget, rng, {});
      ASSERT_TRUE(r);
      EXPECT_EQ(r->worlds, 7u);
      EXPECT_EQ(r->valuation,
                32 - played <= solve_from ? WorldValuation::kSolved : WorldValuation::kPlayedOut);
      EXPECT_TRUE(contains(legal_plays(s), r->best_card));
    }
  }
}

TEST(ScoreDd, DeadlineStopsAWorldsSolveAndAPlayOutStandsIn) {
  // From the opening lead a solve polls its check many times: the second poll finds the
  // deadline of 2 ms passed, the world is dropped and played out instead.
  Rng deals = seeded_rng(25);
  const GameState s = open_position(deals, 0);
  DedeRecord record;
  dede_start_deal(record, s, s.current_player);
  DdTables tables;
  uint64_t now = 0;
  ScoreDdParams budget;
  budget.time_ms = 2 * 8 / card_count(s.hands[s.current_player]);
  budget.solve_from_cards = 32;
  budget.clock = SearchClock{test::hurried_clock, &now};
  Rng rng = seeded_rng(26);
  const auto r = score_dd_search(s, record, tables, budget, rng, {});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->worlds, 1u);
  EXPECT_EQ(r->valuation, WorldValuation::kPlayedOut);
  EXPECT_LE(now, 6000000u) << "stopped at a poll soon after the deadline";
  EXPECT_FALSE(tables.interrupt()) << "the check is the search's only while it runs";
}

TEST(ScoreDd, InterruptReturnsNothingAndLeavesTheGenerator) {
  Rng deals = seeded_rng(27);
  DdTables tables;
  for (int played : {0, 18}) {
    const GameState s = open_position(deals, played);
    DedeRecord record;
    dede_start_deal(record, s, s.current_player);
    test::CountingInterrupt interrupt{0, 2};
    ScoreDdParams budget;
    budget.worlds = 1000000;
    budget.solve_from_cards = 32;
    Rng rng = seeded_rng(28);
    const Rng before = rng;
    EXPECT_FALSE(score_dd_search(s, record, tables, budget, rng, interrupt.check()));
    EXPECT_EQ(Rng(before).next(), rng.next());
  }
}

TEST(PlayInference, EachCardTheModelWouldNotPlayCountsOnceAndTheObserversNever) {
  // Deals played by the heuristic player but for every fifth card, which is another legal
  // one when there is a choice: the likelihood counts those of the seats but the observer.
  Rng rng = seeded_rng(29);
  for (int deal = 0; deal < 40; ++deal) {
    GameState s = test::random_position(rng, 0);
    const int observer = deal % 4;
    const int played = 1 + deal % 27;
    int misses = 0;
    for (int i = 0; i < played && s.phase == kPlaying; ++i) {
      const int model = heuristic_play(s);
      const CardSet others = legal_plays(s) & ~card_bit(model);
      const bool deviate = i % 5 == 4 && others;
      misses += deviate && s.current_player != observer;
      play_card(s, deviate ? lowest_card(others) : model);
    }
    if (s.phase != kPlaying) continue;
    EXPECT_DOUBLE_EQ(play_likelihood(s, observer, 0.5), std::pow(0.5, misses)) << to_cfn(s);
  }
}

}  // namespace
}  // namespace mirtal
