#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "belief/card_beliefs.h"
#include "search/naive_ismcts.h"
#include "search/smart_ismcts.h"
#include "test_support.h"

namespace mirtal {
namespace {

using test::card_of;

// A clock that moves on by `step` nanoseconds at every reading, and counts its readings.
struct SteppingClock {
  uint64_t now = 0;
  uint64_t step = 1'000'000;
  int readings = 0;

  SearchClock clock() {
    return SearchClock{[](void* context) {
                         auto* self = static_cast<SteppingClock*>(context);
                         ++self->readings;
                         const uint64_t time = self->now;
                         self->now += self->step;
                         return time;
                       },
                       this};
  }
};

bool same_generator(Rng a, Rng b) { return a.next() == b.next(); }

std::vector<std::pair<int, uint64_t>> visit_list(const IsmctsResult& result) {
  std::vector<std::pair<int, uint64_t>> list;
  for (int i = 0; i < result.count; ++i)
    list.emplace_back(result.visits[i].action, result.visits[i].visits);
  return list;
}

// One world per millisecond of clock (the voids cleared, so that every draw succeeds): the
// number of worlds follows the hand's share of the budget, the root visits their
// simulations, and the clock is read between worlds only.
TEST(Ismcts, BudgetWorldsAndVisits) {
  // Simulations per world by hand size, 1 card to 8.
  const uint32_t simulations[9] = {1, 6, 12, 18, 25, 31, 37, 43, 50};
  Rng rng = test::seeded_rng(31);
  MctsTree tree = mcts_tree_new();
  for (int cards = 1; cards <= 8; ++cards)
    for (uint32_t time_ms : {0u, 8u, 21u}) {
      GameState state = test::random_position(rng, 4 * (8 - cards) + cards % 4);
      std::memset(state.voids, 0, sizeof state.voids);
      ASSERT_EQ(card_count(state.hands[state.current_player]), cards);
      SteppingClock clock;
      const SearchBudget budget{time_ms, clock.clock(), {}};
      const auto result = naive_ismcts(state, tree, budget, rng);
      ASSERT_TRUE(result);
      const uint64_t ms = std::max<uint64_t>(1, cards * time_ms / 8);
      // Readings at 0 (the deadline), then 1, 2, ... ms: the last one, at the deadline, stops.
      EXPECT_EQ(result->worlds, ms - 1) << cards << " " << time_ms;
      EXPECT_EQ(clock.readings, static_cast<int>(ms) + 1);
      EXPECT_EQ(result->root_visits, result->worlds * simulations[cards]);
      uint64_t sum = 0, most = 0;
      CardSet listed = 0;
      for (int i = 0; i < result->count; ++i) {
        sum += result->visits[i].visits;
        listed |= card_bit(result->visits[i].action);
        if (i) {
          EXPECT_LT(result->visits[i - 1].action, result->visits[i].action);
        }
        most = std::max(most, result->visits[i].visits);
      }
      EXPECT_EQ(sum, result->root_visits);
      EXPECT_EQ(listed, legal_plays(state));
      const CardSet legal = legal_plays(state);
      // The first card with the most visits; with no world, the lowest legal card.
      int best = lowest_card(legal);
      for (int i = 0; i < result->count; ++i)
        if (result->visits[i].visits == most && most) {
          best = result->visits[i].action;
          break;
        }
      EXPECT_EQ(result->best_action, best);
    }
}

// S leads one of two low hearts into tricks that EW take whatever is played: in every world
// both cards score alike, so the totals tie and the lower card is chosen. W, later, holds
// one heart when S leads one: a single legal card takes every visit.
TEST(Ismcts, TiedAndForcedChoices) {
  const struct {
    const char* position;
    const char* best;
    int legal;
  } cases[] = {
      {"W:.J9../.TQ../.87../.AK.. 7s8sJs9s/AsTsKsQs/Ac7c8c9c/TcJcQcKc/Ad7d8d9d/TdJdQdKd 80sNS",
       "7h", 2},
      {"W:.J9../.TQ../.8../.A..9 7s8sJs9s/AsTsKsQs/Ac7c8cKh/TcJcQcKc/Ad7d8d9d/TdJdQdKd/7h 80sNS",
       "Ah", 1},
  };
  Rng rng = test::seeded_rng(32);
  MctsTree tree = mcts_tree_new();
  for (const auto& c : cases) {
    SteppingClock clock;
    const auto result = naive_ismcts(test::cfn_position(c.position), tree,
                                     SearchBudget{40, clock.clock(), {}}, rng);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->count, c.legal);
    EXPECT_GT(result->worlds, 0u);
    EXPECT_EQ(result->visits[0].visits, result->visits[c.legal - 1].visits);
    EXPECT_EQ(result->visits[0].visits * c.legal, result->root_visits);
    EXPECT_EQ(result->best_action, card_of(c.best));
  }
}

// A finished deal, played out or passed out, has nothing to search: the searches return at
// once, without reading the clock or drawing a number.
TEST(Ismcts, FinishedDealReturnsAtOnce) {
  Rng rng = test::seeded_rng(34);
  GameState played = test::random_position(rng, 32);
  GameState passed = random_deal(rng);
  for (int i = 0; i < 4; ++i) apply_bid(passed, kPass);
  ASSERT_EQ(played.phase, kDone);
  ASSERT_EQ(passed.phase, kDone);
  MctsTree tree = mcts_tree_new();
  SmartRecord record = smart_record_new();
  record.beliefs = init_card_beliefs(passed, 0);
  for (const GameState& state : {played, passed}) {
    SteppingClock clock;
    const SearchBudget budget{1000, clock.clock(), {}};
    const Rng before = rng;
    for (const auto& result :
         {naive_ismcts(state, tree, budget, rng), smart_ismcts(state, record, budget, rng)}) {
      ASSERT_TRUE(result);
      EXPECT_EQ(result->count, 0);
      EXPECT_EQ(result->root_visits, 0u);
      EXPECT_EQ(result->worlds, 0u);
      EXPECT_EQ(result->best_action, 0);
    }
    EXPECT_EQ(clock.readings, 0);
    EXPECT_TRUE(same_generator(before, rng));
  }
}

// When no world can be drawn the search spends its budget and falls back on the lowest
// legal card; when a weighted draw fails the smart search falls back on uniform worlds.
TEST(Ismcts, Fallbacks) {
  Rng rng = test::seeded_rng(35);
  GameState state = test::random_position(rng, 0);
  const int observer = state.current_player;
  MctsTree tree = mcts_tree_new();

  GameState impossible = state;
  for (int seat = 0; seat < 4; ++seat)
    if (seat != observer) impossible.voids[seat] = 0b0001;  // nobody may hold the hidden spades
  SteppingClock clock;
  const auto none = naive_ismcts(impossible, tree, SearchBudget{10, clock.clock(), {}}, rng);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->worlds, 0u);
  EXPECT_EQ(none->root_visits, 0u);
  EXPECT_EQ(none->best_action, lowest_card(legal_plays(state)));
  EXPECT_EQ(clock.readings, 11);

  // Beliefs that no seat holds one hidden card: every weighted draw fails.
  SmartRecord record = smart_record_new();
  record.beliefs = init_card_beliefs(state, observer);
  const int hidden = lowest_card(~state.hands[observer]);
  for (auto& row : record.beliefs->weights) row[hidden] = 0.0f;
  SteppingClock smart_clock;
  const auto uniform = smart_ismcts(state, record, SearchBudget{10, smart_clock.clock(), {}}, rng);
  ASSERT_TRUE(uniform);
  EXPECT_EQ(uniform->worlds, 9u);
}

// Without beliefs the smart search is the naive one: the same worlds from the same generator.
TEST(Ismcts, SmartWithoutBeliefsSearchesAsNaive) {
  Rng rng = test::seeded_rng(36);
  const GameState state = test::random_position(rng, 6);
  MctsTree tree = mcts_tree_new();
  SmartRecord record = smart_record_new();
  Rng naive_rng = rng, smart_rng = rng;
  SteppingClock naive_clock, smart_clock;
  const auto naive =
      naive_ismcts(state, tree, SearchBudget{30, naive_clock.clock(), {}}, naive_rng);
  const auto smart =
      smart_ismcts(state, record, SearchBudget{30, smart_clock.clock(), {}}, smart_rng);
  ASSERT_TRUE(naive && smart);
  EXPECT_EQ(visit_list(*naive), visit_list(*smart));
  EXPECT_EQ(naive->worlds, smart->worlds);
  EXPECT_EQ(naive->best_action, smart->best_action);
  EXPECT_TRUE(same_generator(naive_rng, smart_rng));

  // With beliefs the worlds come from the weighted sampler: another stream of draws.
  record.beliefs = init_card_beliefs(state, state.current_player);
  Rng weighted_rng = rng;
  SteppingClock weighted_clock;
  ASSERT_TRUE(
      smart_ismcts(state, record, SearchBudget{30, weighted_clock.clock(), {}}, weighted_rng));
  EXPECT_FALSE(same_generator(naive_rng, weighted_rng));
}

// An interrupted search returns nothing and leaves the generator as it was.
TEST(Ismcts, InterruptLeavesTheGeneratorAlone) {
  Rng rng = test::seeded_rng(37);
  const GameState state = test::random_position(rng, 0);
  MctsTree tree = mcts_tree_new();
  int polls = 0;
  const InterruptCheck stop_at_third{
      [](void* context) { return ++*static_cast<int*>(context) == 3; }, &polls};
  SteppingClock clock;
  const Rng before = rng;
  EXPECT_FALSE(naive_ismcts(state, tree, SearchBudget{100, clock.clock(), stop_at_third}, rng));
  EXPECT_EQ(polls, 3);
  EXPECT_TRUE(same_generator(before, rng));
}

// A count budget searches exactly its worlds without reading the clock, so that the same
// position and generator give the same visits whatever the clock says; an impossible
// position gives up instead of drawing forever.
TEST(Ismcts, CountBudgetIgnoresTheClock) {
  Rng deals = test::seeded_rng(38);
  const GameState state = test::random_position(deals, 5);
  SmartRecord record = smart_record_new();
  record.beliefs = init_card_beliefs(state, state.current_player);
  MctsTree tree = mcts_tree_new();
  for (bool smart : {false, true}) {
    std::vector<std::vector<std::pair<int, uint64_t>>> runs;
    for (uint64_t step : {0ull, 1'000'000'000ull}) {
      SteppingClock clock{0, step};
      Rng rng = test::seeded_rng(39);
      const SearchBudget budget{1, clock.clock(), {}, 7};
      const auto result =
          smart ? smart_ismcts(state, record, budget, rng) : naive_ismcts(state, tree, budget, rng);
      ASSERT_TRUE(result);
      EXPECT_EQ(result->worlds, 7u);
      EXPECT_EQ(result->root_visits,
                7u * ismcts_simulations_per_world(card_count(state.hands[state.current_player])));
      EXPECT_EQ(clock.readings, 0);
      runs.push_back(visit_list(*result));
    }
    EXPECT_EQ(runs[0], runs[1]);
  }
  GameState impossible = state;
  for (int seat = 0; seat < 4; ++seat)
    if (seat != state.current_player) impossible.voids[seat] = 0b1111;
  Rng rng = test::seeded_rng(40);
  const auto none = naive_ismcts(impossible, tree, SearchBudget{1, {}, {}, 5}, rng);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->worlds, 0u);
}

}  // namespace
}  // namespace mirtal
