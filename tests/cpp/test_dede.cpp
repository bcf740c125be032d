#include "search/dede.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/history.h"
#include "engine/play.h"
#include "nn_test_support.h"
#include "search/dd/solver.h"
#include "search/search_budget.h"
#include "test_support.h"

namespace mirtal {
namespace {

using test::open_position;
using test::seeded_rng;

constexpr uint32_t kForever = std::numeric_limits<uint32_t>::max();
// Far longer than an answer that needs no sampling takes: a search that waits fails slowly.
constexpr uint32_t kLongBudget = 5000;

CardSet hidden_cards(const GameState& s) { return ~(s.played | s.hands[s.current_player]); }

// Beliefs that know every hand: each card a weight of 1 at its holder only.
CardBeliefs seeing_beliefs(const GameState& s) {
  CardBeliefs beliefs{};
  beliefs.observer = s.current_player;
  for (int seat = 0; seat < kNumSeats; ++seat)
    for (CardSet c = s.hands[seat]; c; c &= c - 1) beliefs.weights[seat][lowest_card(c)] = 1.0f;
  return beliefs;
}

// The seat to move's partner and opponents marked void in every suit they do not hold, for a
// position where that leaves each hidden card one possible holder.
GameState position_with_one_world(Rng& rng, int played) {
  for (;;) {
    GameState s = open_position(rng, played);
    for (int seat = 0; seat < kNumSeats; ++seat)
      for (int suit = 0; suit < 4; ++suit)
        if (!(s.hands[seat] & suit_mask(suit))) s.voids[seat] |= uint8_t(1 << suit);
    bool unique = true;
    for (int suit = 0; suit < 4; ++suit) {
      int holders = 0;
      for (int seat = 0; seat < kNumSeats; ++seat)
        holders += seat != s.current_player && (s.hands[seat] & suit_mask(suit)) != 0;
      unique &= holders <= 1;
    }
    if (unique) return s;
  }
}

void expect_cards_ascending_once(const DedeResult& r, CardSet legal) {
  CardSet listed = 0;
  for (int i = 0; i < r.count; ++i) {
    if (i > 0) {
      EXPECT_LT(r.cards[i - 1].card, r.cards[i].card);
    }
    listed |= card_bit(r.cards[i].card);
  }
  EXPECT_EQ(listed, legal);
}

TEST(Dede, BudgetScalesWithTheHand) {
  const struct {
    uint32_t time_ms;
    int cards;
    uint64_t budget;
  } cases[] = {{100, 8, 100},
               {100, 4, 50},
               {100, 1, 12},
               {7, 1, 1},
               {0, 8, 1},
               {kForever, 8, kForever},
               {kForever, 1, kForever / 8}};
  for (const auto& c : cases)
    EXPECT_EQ(hand_share_ms(c.time_ms, c.cards), c.budget) << c.time_ms << " " << c.cards;
}

TEST(Dede, NoChoiceIsAnsweredAtOnce) {
  Rng rng = seeded_rng(1);
  DdTables tables;
  // The last trick, and cards forced
  // earlier by the duty to follow.
  int forced = 0;
  for (int seed = 0; seed < 200; ++seed) {
    Rng deals = seeded_rng(100 + seed);
    GameState s = test::random_position(deals, seed < 20 ? 28 + seed % 4 : seed % 28);
    const CardSet legal = s.phase == kPlaying ? legal_plays(s) : 0;
    if (card_count(legal) != 1) continue;
    forced += card_count(s.hands[s.current_player]) > 1;
    DedeRecord record;
    dede_start_deal(record, s, s.current_player);
    const auto r = dede_search(s, record, tables, SearchBudget{kLongBudget}, rng);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->count, 1);
    EXPECT_EQ(r->cards[0].card, lowest_card(legal));
    EXPECT_EQ(r->cards[0].score, 81.0f);
    EXPECT_EQ(r->worlds, 0u);
    EXPECT_EQ(r->best_card, lowest_card(legal));
  }
  EXPECT_GT(forced, 0);
  // Nothing to choose once the deal is over, or before the play starts.
  Rng deals = seeded_rng(2);
  GameState done = test::random_position(deals, 32);
  ASSERT_EQ(done.phase, kDone);
  DedeRecord unaware;
  for (const GameState& s : {done, random_deal(deals)}) {
    const auto r = dede_search(s, unaware, tables, SearchBudget{kLongBudget}, rng);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->count, 0);
    EXPECT_EQ(r->worlds, 0u);
    EXPECT_EQ(r->best_card, 0);
  }
}

TEST(Dede, PinnedWorldNeedsOneHolderPerCardAndTrueHandSizes) {
  Rng deals = seeded_rng(3);
  const GameState s = open_position(deals, 13);
  const CardBeliefs seeing = seeing_beliefs(s);
  const int card = lowest_card(hidden_cards(s));
  const int holder = [&] {
    for (int seat = 0;; ++seat)
      if (contains(s.hands[seat], card)) return seat;
  }();
  const int other = [&] {
    for (int seat = 0;; ++seat)
      if (seat != holder && seat != s.current_player) return seat;
  }();

  CardBeliefs shared = seeing;  // a second seat may hold it
  shared.weights[other][card] = 0.5f;
  CardBeliefs nobody = seeing;  // no seat may hold it
  nobody.weights[holder][card] = 0.0f;
  CardBeliefs moved = seeing;  // its only seat is one whose hand would come out too long
  moved.weights[holder][card] = 0.0f;
  moved.weights[other][card] = 1.0f;
  CardBeliefs observer_only = seeing;  // the observer's own row does not count
  observer_only.weights[holder][card] = 0.0f;
  observer_only.weights[s.current_player][card] = 1.0f;

  const auto world = pinned_world(s, seeing);
  ASSERT_TRUE(world);
  EXPECT_EQ(0, std::memcmp(&*world, &s, sizeof s));
  for (const CardBeliefs& beliefs : {shared, nobody, moved, observer_only})
    EXPECT_FALSE(pinned_world(s, beliefs));
}

TEST(Dede, PinnedWorldIsSolvedOnceInTheSolversOrder) {
  Rng rng = seeded_rng(4);
  DdTables tables, oracle_tables;
  for (int played : {0, 6, 13, 17, 22, 26}) {
    Rng deals = seeded_rng(400 + played);
    const GameState s = open_position(deals, played);
    DedeRecord record;
    record.beliefs = seeing_beliefs(s);
    const Rng before = rng;
    const auto r = dede_search(s, record, tables, SearchBudget{kLongBudget}, rng);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->worlds, 1u);
    const DdRootResult exact = dd_solve_root(s, oracle_tables);
    ASSERT_EQ(r->count, exact.count);
    for (int i = 0; i < exact.count; ++i) {
      EXPECT_EQ(r->cards[i].card, exact.entries[i].card) << played;
      EXPECT_EQ(r->cards[i].score, exact.entries[i].value) << played;
    }
    EXPECT_EQ(r->best_card, dd_best_card(s, oracle_tables)) << played;
    EXPECT_EQ(Rng(before).next(), Rng(rng).next()) << "a single world draws nothing";
  }
}

TEST(Dede, SampledScoresAverageTheWorldsValues) {
  // The voids leave one world: every sample is it, so each average is its exact value.
  Rng rng = seeded_rng(5);
  DdTables tables, oracle_tables;
  DedeRecord unaware;  // no beliefs: worlds drawn from the voids alone
  for (int played : {20, 23, 25}) {
    Rng deals = seeded_rng(500 + played);
    const GameState s = position_with_one_world(deals, played);
    const auto r = dede_search(s, unaware, tables, SearchBudget{8, {}, {}, 4}, rng);
    ASSERT_TRUE(r);
    EXPECT_GT(r->worlds, 0u);
    expect_cards_ascending_once(*r, legal_plays(s));
    const DdRootResult exact = dd_solve_root(s, oracle_tables);
    for (int i = 0; i < exact.count; ++i)
      for (int j = 0; j < r->count; ++j)
        if (r->cards[j].card == exact.entries[i].card) {
          EXPECT_EQ(r->cards[j].score, exact.entries[i].value);
        }
  }
}

TEST(Dede, WorldsTheBeliefsForbidAreDrawnUniformlyAndNoWorldLeavesTheLowestCard) {
  // Beliefs that give no seat any hidden card: no single world, and the weighted draw fails at
  // its first card, so only the uniform draw can find worlds. Voids everywhere defeat it too.
  const struct {
    const char* what;
    bool others_void_everywhere;
    bool expect_worlds;
  } cases[] = {{"beliefs forbid every world", false, true},
               {"beliefs and voids forbid every world", true, false}};
  Rng rng = seeded_rng(14);
  DdTables tables;
  for (const auto& c : cases) {
    int teams_seen[2] = {};
    for (int seed = 0; seed < 8; ++seed) {
      Rng deals = seeded_rng(1400 + seed);
      GameState s = open_position(deals, 9 + seed);
      const int observer = s.current_player;
      if (c.others_void_everywhere)
        for (int seat = 0; seat < kNumSeats; ++seat)
          if (seat != observer) s.voids[seat] = 0xF;
      DedeRecord record;
      record.beliefs = CardBeliefs{};
      record.beliefs->observer = static_cast<uint8_t>(observer);
      ++teams_seen[team_of(observer)];
      const auto r = dede_search(s, record, tables, SearchBudget{2, {}, {}, 3}, rng);
      ASSERT_TRUE(r) << c.what;
      expect_cards_ascending_once(*r, legal_plays(s));
      EXPECT_EQ(r->worlds > 0, c.expect_worlds) << c.what << " " << seed;
      if (c.expect_worlds) continue;
      for (int i = 0; i < r->count; ++i) EXPECT_EQ(r->cards[i].score, 81.0f) << c.what;
      EXPECT_EQ(r->best_card, lowest_card(legal_plays(s))) << c.what << " " << seed;
    }
    EXPECT_GT(teams_seen[0], 0) << c.what;
    EXPECT_GT(teams_seen[1], 0) << c.what;
  }
}

TEST(Dede, BestCardIsHighestForNsLowestForEw) {
  Rng rng = seeded_rng(6);
  DdTables tables;
  int teams_seen[2] = {};
  for (int seed = 0; seed < 24; ++seed) {
    Rng deals = seeded_rng(600 + seed);
    const GameState s = open_position(deals, 14 + seed % 7);
    DedeRecord record;
    dede_start_deal(record, s, s.current_player);
    const auto r = dede_search(s, record, tables, SearchBudget{4, {}, {}, 3}, rng);
    ASSERT_TRUE(r);
    expect_cards_ascending_once(*r, legal_plays(s));
    const bool ns = team_of(s.current_player) == 0;
    ++teams_seen[!ns];
    int best = 0;
    for (int i = 1; i < r->count; ++i)
      if (ns ? r->cards[i].score > r->cards[best].score : r->cards[i].score < r->cards[best].score)
        best = i;
    EXPECT_EQ(r->best_card, r->cards[best].card) << seed;
    for (int i = 0; i < r->count; ++i) {
      EXPECT_GE(r->cards[i].score, 0.0f);
      EXPECT_LE(r->cards[i].score, static_cast<float>(kCapotPoints));
    }
  }
  EXPECT_GT(teams_seen[0], 0);
  EXPECT_GT(teams_seen[1], 0);
}

TEST(Dede, WorldsKeepVoidsHandSizesAndWhatTheObserverKnows) {
  Rng rng = seeded_rng(7);
  int voids_seen = 0, worlds = 0;
  for (int seed = 0; seed < 40; ++seed) {
    Rng deals = seeded_rng(700 + seed);
    const GameState s = open_position(deals, 8 + seed % 20);
    const int observer = s.current_player;
    const CardBeliefs chances = normalised_card_beliefs(init_card_beliefs(s, observer));
    // Weights that forbid every hidden card leave only the uniform draw.
    const WorldWeights forbidding{};
    const WorldWeights* const sources[] = {&chances.weights, &forbidding, nullptr};
    for (const WorldWeights* weights : sources)
      for (int draw = 0; draw < 50; ++draw) {
        // The uniform draw makes one attempt, which the voids may defeat.
        const auto world = sampled_world(s, weights, rng);
        if (!world) continue;
        ++worlds;
        EXPECT_EQ(world->hands[observer], s.hands[observer]);
        EXPECT_EQ(world->played, s.played);
        CardSet dealt = 0;
        for (int seat = 0; seat < kNumSeats; ++seat) {
          EXPECT_EQ(card_count(world->hands[seat]), card_count(s.hands[seat]));
          dealt |= world->hands[seat];
          for (int suit = 0; suit < 4; ++suit)
            if (s.voids[seat] >> suit & 1) {
              EXPECT_EQ(world->hands[seat] & suit_mask(suit), 0u) << seed;
              voids_seen += seat != observer;
            }
        }
        EXPECT_EQ(dealt, ~s.played);
      }
  }
  EXPECT_GT(voids_seen, 0);
  EXPECT_GT(worlds, 40 * 3 * 50 / 2);
}

// A belief network of random weights reading the 330-float observation, three classes.
BeliefNet random_belief_net() {
  constexpr int kFloats = 512 * 330 + 265216 + 16416 * 3;
  const DenseShape shape{330, kBeliefHidden, 2, 96, false};
  return belief_net(
      *build_network(kBeliefNetwork, test::random_floats(21, kFloats, 0.05f), shape).value);
}

TEST(Dede, RecordsFollowTheDealAndUseANetworkOnlyFromADealsStart) {
  Rng deals = seeded_rng(10);
  GameState s = random_deal(deals);
  DealHistory stepped;
  DedeRecord without, with, late;
  with.network = random_belief_net();
  for (int seat = 0; seat < 2; ++seat) {
    dede_start_deal(seat ? with : without, s, 3);
  }
  dede_start_deal(late, s, 3);
  late.network = with.network;  // arrives once the deal has begun
  EXPECT_FALSE(without.history);
  EXPECT_FALSE(late.ready_network());
  ASSERT_TRUE(with.ready_network());
  for (int i = 0; s.phase != kDone && i < 60; ++i) {
    const int action = random_member(deals, legal_action_set(s));
    for (DedeRecord* record : {&without, &with, &late})
      dede_record_action(*record, s, s.current_player, action);
    step_recorded(s, stepped, action);
    if (s.phase != kPlaying) continue;
    EXPECT_EQ(with.history->plays, stepped.plays);
    ASSERT_EQ(with.history->bids.size(), stepped.bids.size());
    for (size_t i = 0; i < stepped.bids.size(); ++i) {
      EXPECT_EQ(with.history->bids[i].seat, stepped.bids[i].seat) << i;
      EXPECT_EQ(with.history->bids[i].action, stepped.bids[i].action) << i;
    }
    for (int seat = 0; seat < kNumSeats; ++seat)
      EXPECT_EQ(with.history->played_by_seat[seat], stepped.played_by_seat[seat]);

    // Without a ready network the worlds are drawn from the beliefs, normalised per card.
    WorldWeights from_beliefs, from_late, from_network;
    ASSERT_TRUE(dede_weights(without, s, 3, from_beliefs));
    ASSERT_TRUE(dede_weights(late, s, 3, from_late));
    ASSERT_TRUE(dede_weights(with, s, 3, from_network));
    const CardBeliefs normalised = normalised_card_beliefs(*without.beliefs);
    EXPECT_EQ(0, std::memcmp(from_beliefs, normalised.weights, sizeof from_beliefs));
    EXPECT_EQ(0, std::memcmp(from_late, normalised.weights, sizeof from_late));
    // The network reads the moves of the whole deal, as the deal's own history holds them.
    WorldWeights from_deal;
    ASSERT_TRUE(belief_weights(&*with.network, &*with.beliefs, s, stepped, 3, true, from_deal));
    EXPECT_EQ(0, std::memcmp(from_network, from_deal, sizeof from_deal));
    // The network's chances: none where the beliefs rule a seat out, summing to 1 per card.
    for (CardSet hidden = ~(s.played | s.hands[3]); hidden; hidden &= hidden - 1) {
      const int card = lowest_card(hidden);
      float sum = 0;
      for (int seat = 0; seat < kNumSeats; ++seat) {
        if (with.beliefs->weights[seat][card] == 0.0f) {
          EXPECT_EQ(from_network[seat][card], 0.0f);
        }
        sum += from_network[seat][card];
      }
      EXPECT_NEAR(sum, 1.0f, 1e-5f);
    }
  }
}

// Lets a search poll `allowed` times, then asks it to stop.
struct Countdown {
  int polls = 0, allowed = 0;
  static bool stop(void* context) {
    auto* countdown = static_cast<Countdown*>(context);
    return ++countdown->polls > countdown->allowed;
  }
};

TEST(Dede, InterruptedSearchReturnsNothingAndLeavesTheGenerator) {
  Rng deals = seeded_rng(8);
  const GameState s = open_position(deals, 16);
  DedeRecord record;
  dede_start_deal(record, s, s.current_player);
  DdTables tables;
  for (int allowed : {0, 3}) {
    Countdown countdown{0, allowed};
    Rng rng = seeded_rng(9);
    const Rng before = rng;
    EXPECT_FALSE(dede_search(s, record, tables,
                             SearchBudget{kForever, {}, {Countdown::stop, &countdown}}, rng));
    EXPECT_EQ(countdown.polls, allowed + 1);
    EXPECT_EQ(Rng(before).next(), rng.next());
  }
  // The solver polls as well: from the opening lead a world takes many polls to solve.
  Rng deals_too = seeded_rng(12);
  const GameState lead = open_position(deals_too, 0);
  dede_start_deal(record, lead, lead.current_player);
  Countdown never{0, std::numeric_limits<int>::max()};
  Rng rng = seeded_rng(13);
  const auto r =
      dede_search(lead, record, tables, SearchBudget{40, {}, {Countdown::stop, &never}}, rng);
  ASSERT_TRUE(r);
  EXPECT_GT(static_cast<uint64_t>(never.polls), 2 * r->worlds);
  EXPECT_FALSE(tables.interrupt()) << "the check is the search's only while it runs";
}

// A clock that reads `start` until `ticks` readings are left, then jumps far ahead.
struct JumpingClock {
  int ticks = 0;
  static uint64_t now(void* context) {
    auto* clock = static_cast<JumpingClock*>(context);
    return clock->ticks-- > 0 ? 0 : uint64_t{1} << 60;
  }
};

// A count budget solves exactly its worlds and never reads the clock; a time budget stops
// the world under way at the deadline, as an interrupt stops it, and leaves it out.
TEST(Dede, CountBudgetAndDeadline) {
  Rng deals = seeded_rng(14);
  const GameState lead = open_position(deals, 0);
  DedeRecord record;
  dede_start_deal(record, lead, lead.current_player);
  DdTables tables;
  std::vector<float> first;
  for (int ticks : {0, 1000}) {
    JumpingClock clock{ticks};
    Rng rng = seeded_rng(15);
    const auto r =
        dede_search(lead, record, tables, SearchBudget{1, {JumpingClock::now, &clock}, {}, 3}, rng);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->worlds, 3u);
    EXPECT_EQ(clock.ticks, ticks) << "a count budget never reads the clock";
    std::vector<float> scores;
    for (int i = 0; i < r->count; ++i) scores.push_back(r->cards[i].score);
    if (first.empty()) first = scores;
    EXPECT_EQ(scores, first);
  }
  // Two readings before the first world, the third one in its solve: past the deadline.
  JumpingClock clock{2};
  Rng rng = seeded_rng(15);
  const auto cut = dede_search(lead, record, tables,
                               SearchBudget{kForever, {JumpingClock::now, &clock}, {}}, rng);
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->worlds, 0u);
  for (int i = 0; i < cut->count; ++i) EXPECT_EQ(cut->cards[i].score, kUnsolvedCardScore);
  EXPECT_FALSE(tables.interrupt());
}

}  // namespace
}  // namespace mirtal
