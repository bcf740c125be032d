#include "search/mcts.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/play.h"
#include "play/heuristic_play.h"
#include "test_support.h"

namespace mirtal {
namespace {

using test::card_of;

std::vector<uint32_t> root_visits(const MctsResult& result) {
  std::vector<uint32_t> visits;
  for (int i = 0; i < result.edge_count; ++i) visits.push_back(result.edges[i].visits);
  return visits;
}

MctsResult search(MctsTree& tree, const GameState& state, uint32_t iterations) {
  return mcts_search(tree, state, MctsParams{iterations, kOracleExploration});
}

// Root statistics add up, one tree serving every search, positions from every stage.
TEST(Mcts, RootVisitsAddUp) {
  Rng rng = test::seeded_rng(5);
  MctsTree tree = mcts_tree_new();
  for (int cards : {0, 5, 13, 22, 29}) {
    const GameState state = test::random_position(rng, cards);
    const CardSet legal = legal_plays(state);
    const uint32_t legal_count = card_count(legal);
    for (uint32_t n : {1u, legal_count - 1, legal_count, 300u}) {
      if (n == 0) continue;
      const MctsResult result = search(tree, state, n);
      ASSERT_EQ(result.edge_count, legal_count);
      EXPECT_EQ(result.root_visits, n);
      uint32_t sum = 0;
      CardSet actions = 0;
      for (int i = 0; i < result.edge_count; ++i) {
        sum += result.edges[i].visits;
        actions |= card_bit(result.edges[i].action);
        if (i) {
          EXPECT_LT(result.edges[i - 1].action, result.edges[i].action);
        }
        if (n >= legal_count) {
          EXPECT_GE(result.edges[i].visits, 1u) << i;
        }
      }
      EXPECT_EQ(sum, n);
      EXPECT_EQ(actions, legal);
      EXPECT_TRUE(contains(legal, result.best_action));
    }
  }
}

TEST(Mcts, OracleBudgets) {
  Rng rng = test::seeded_rng(8);
  MctsTree tree = mcts_tree_new();
  const GameState state = test::random_position(rng, 9);
  // No budget, no simulation: the first edge, the lowest legal card.
  EXPECT_EQ(oracle_mcts_action(tree, state, 0), lowest_card(legal_plays(state)));
  // The search draws no random numbers, and a reused tree starts afresh.
  const int card = oracle_mcts_action(tree, state, 3);
  const std::vector<uint32_t> visits = root_visits(search(tree, state, 3 * 700));
  EXPECT_EQ(oracle_mcts_action(tree, state, 1), oracle_mcts_action(tree, state, 1));
  EXPECT_EQ(oracle_mcts_action(tree, state, 3), card);
  EXPECT_EQ(root_visits(search(tree, state, 3 * 700)), visits);

  // A single legal card: W holds one heart when S leads the seventh trick with one.
  const GameState forced = test::cfn_position(
      "W:.J9../.TQ../.8../.A..9 "
      "7s8sJs9s/AsTsKsQs/Ac7c8cKh/TcJcQcKc/Ad7d8d9d/TdJdQdKd/7h 80sNS");
  EXPECT_EQ(oracle_mcts_action(tree, forced, 1), card_of("Ah"));
}

// S leads one of two hearts into two tricks that EW take whatever is played: every
// simulation scores the same, so only the tie-breaks separate the two cards.
TEST(Mcts, TiesGoToTheLowerCard) {
  const GameState state = test::cfn_position(
      "W:.J9../.TQ../.87../.AK.. "
      "7s8sJs9s/AsTsKsQs/Ac7c8c9c/TcJcQcKc/Ad7d8d9d/TdJdQdKd 80sNS");
  MctsTree tree = mcts_tree_new();
  const MctsResult two = search(tree, state, 2);
  EXPECT_EQ(root_visits(two), (std::vector<uint32_t>{1, 1}));
  EXPECT_EQ(two.best_action, card_of("7h"));
  // Equal visits and rewards: equal scores, the lower card is tried again.
  EXPECT_EQ(root_visits(search(tree, state, 3)), (std::vector<uint32_t>{2, 1}));
  EXPECT_EQ(root_visits(search(tree, state, 4)), (std::vector<uint32_t>{2, 2}));
}

// A random deal under an 80 contract, `cards` cards into play: random auctions mostly reach
// contracts that no play can make, where every card scores alike.
GameState contract_position(Rng& rng, int trump, int team, int cards) {
  GameState state = random_deal(rng);
  set_contract(state, trump, 80, team, 0);
  start_play(state);
  for (int i = 0; i < cards; ++i) play_card(state, heuristic_play(state));
  return state;
}

// Pins the search's behaviour: a change in selection, play-out or back-up moves these.
TEST(Mcts, PinnedVisitCounts) {
  Rng rng = test::seeded_rng(2024);
  MctsTree tree = mcts_tree_new();
  const struct {
    int trump, team, cards;
    std::vector<uint32_t> visits;
  } cases[] = {
      {0, 0, 0, {462, 674, 595, 596, 529, 715, 715, 714}},
      {2, 1, 13, {2614, 2386}},
      {3, 0, 16, {1152, 1154, 1116, 1578}},
  };
  for (const auto& c : cases) {
    const GameState state = contract_position(rng, c.trump, c.team, c.cards);
    EXPECT_EQ(root_visits(search(tree, state, 5000)), c.visits) << to_cfn(state);
  }
}

// Below its cap a tree grows as if uncapped; a full tree adds no node and still runs every
// simulation, down the nodes it has.
TEST(Mcts, TreeCap) {
  Rng rng = test::seeded_rng(77);
  MctsTree tree = mcts_tree_new();
  for (int cards : {0, 9, 18}) {
    const GameState state = contract_position(rng, 1, 0, cards);
    const MctsResult free = search(tree, state, 4000);
    const auto grown = static_cast<uint32_t>(tree.edges.size());
    const MctsResult just_fits =
        mcts_search(tree, state, MctsParams{4000, kOracleExploration, grown + 8});
    EXPECT_EQ(root_visits(just_fits), root_visits(free));
    for (uint32_t cap : {0u, 40u, grown / 2}) {
      const MctsResult capped = mcts_search(tree, state, MctsParams{4000, kOracleExploration, cap});
      EXPECT_LE(tree.edges.size(), std::max<size_t>(cap, card_count(legal_plays(state)))) << cap;
      EXPECT_EQ(tree.nodes.size(), tree.edges.size() + 1);
      EXPECT_EQ(capped.root_visits, 4000u);
      EXPECT_TRUE(contains(legal_plays(state), capped.best_action));
    }
  }
}

TEST(Mcts, InterruptStopsBetweenSimulations) {
  Rng rng = test::seeded_rng(78);
  MctsTree tree = mcts_tree_new();
  const GameState state = contract_position(rng, 2, 1, 4);
  test::CountingInterrupt interrupt{0, 3};
  const MctsResult result =
      mcts_search(tree, state, MctsParams{1u << 30, kOracleExploration}, interrupt.check());
  EXPECT_TRUE(result.interrupted);
  EXPECT_EQ(result.root_visits, 2 * kSimulationsPerPoll);
  test::CountingInterrupt never{0, 1 << 30};
  EXPECT_EQ(oracle_mcts_action(tree, state, 2, never.check()), oracle_mcts_action(tree, state, 2));
  test::CountingInterrupt at_once{0, 1};
  EXPECT_EQ(oracle_mcts_action(tree, state, 2, at_once.check()), kSearchInterrupted);
  EXPECT_FALSE(search(tree, state, 10).interrupted);
}

}  // namespace
}  // namespace mirtal
