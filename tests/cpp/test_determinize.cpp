#include "search/determinize.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>

#include "belief/card_beliefs.h"
#include "test_support.h"

namespace mirtal {
namespace {

using Weights = float[4][kNumCards];

void fill_weights(Weights& weights, float value) {
  for (auto& row : weights)
    for (float& weight : row) weight = value;
}

// A world keeps everything but the other seats' hands, which hold exactly the hidden cards,
// in the true sizes, none of a suit the seat has shown out of and none it is forbidden.
void expect_consistent_world(const GameState& state, int observer, const GameState& world,
                             const Weights* weights) {
  GameState rest = world;
  std::memcpy(rest.hands, state.hands, sizeof rest.hands);
  EXPECT_EQ(std::memcmp(&rest, &state, sizeof state), 0) << "only hands may differ";
  EXPECT_EQ(world.hands[observer], state.hands[observer]);
  CardSet seen = state.played | state.hands[observer];
  for (int seat = 0; seat < 4; ++seat) {
    EXPECT_EQ(card_count(world.hands[seat]), card_count(state.hands[seat])) << seat;
    if (seat == observer) continue;
    EXPECT_EQ(world.hands[seat] & seen, 0u) << seat;
    seen |= world.hands[seat];
    for (int suit = 0; suit < 4; ++suit)
      if (state.voids[seat] >> suit & 1) {
        EXPECT_EQ(world.hands[seat] & suit_mask(suit), 0u) << seat << " void " << suit;
      }
    if (weights)
      for (CardSet rest_cards = world.hands[seat]; rest_cards; rest_cards &= rest_cards - 1) {
        EXPECT_GT((*weights)[seat][lowest_card(rest_cards)], 0.0f);
      }
  }
}

// Seeded positions at every stage of play, each searched from every seat's point of view;
// the weights forbid a few cards at random and favour others.
TEST(Determinize, WorldsKeepWhatTheObserverKnows) {
  Rng rng = test::seeded_rng(11);
  int worlds = 0, draws = 0;
  for (int round = 0; round < 40; ++round)
    for (int cards : {0, 1, 4, 9, 14, 19, 22, 26, 29, 30}) {
      const GameState state = test::random_position(rng, cards);
      for (int observer = 0; observer < 4; ++observer) {
        Weights weights;
        for (auto& row : weights)
          for (float& weight : row) weight = static_cast<float>(rng.below(6)) * 0.5f;
        for (int i = 0; i < 3; ++i) {
          draws += 2;
          if (const auto world = determinize_uniform(state, observer, rng)) {
            expect_consistent_world(state, observer, *world, nullptr);
            ++worlds;
          }
          if (const auto world = determinize_weighted(state, observer, weights, rng)) {
            expect_consistent_world(state, observer, *world, &weights);
            ++worlds;
          }
        }
      }
    }
  // Voids and forbidding weights make some draws fail, but most succeed.
  EXPECT_GT(worlds, draws / 2);
}

// When the observer sees every card (the last card of the deal), the world is the state
// itself and nothing is drawn.
TEST(Determinize, NothingHiddenDrawsNothing) {
  Rng rng = test::seeded_rng(12);
  Weights ones;
  fill_weights(ones, 1.0f);
  for (int round = 0; round < 10; ++round) {
    const GameState state = test::random_position(rng, 31);
    const int observer = state.current_player;
    Rng before = rng;
    const auto uniform = determinize_uniform(state, observer, rng);
    const auto weighted = determinize_weighted(state, observer, ones, rng);
    ASSERT_TRUE(uniform && weighted);
    EXPECT_EQ(std::memcmp(&*uniform, &state, sizeof state), 0);
    EXPECT_EQ(std::memcmp(&*weighted, &state, sizeof state), 0);
    EXPECT_EQ(before.next(), rng.next());
  }
}

// An opening lead where the three seats after the leader are void in the given suits.
GameState opening_with_voids(const std::array<uint8_t, 3>& voids) {
  Rng rng = test::seeded_rng(13);
  GameState state = random_deal(rng);
  set_contract(state, 0, 80, 0, 0);
  start_play(state);
  for (int i = 0; i < 3; ++i) state.voids[(state.current_player + 1 + i) & 3] = voids[i];
  return state;
}

TEST(Determinize, NoWorldWhenTheConstraintsCannotBeMet) {
  Weights ones;
  fill_weights(ones, 1.0f);
  const GameState open = opening_with_voids({0, 0, 0});
  const int observer = open.current_player;
  const int hidden_spade = lowest_card(suit_mask(0) & ~open.hands[observer]);
  Weights forbidden;
  fill_weights(forbidden, 1.0f);
  for (auto& row : forbidden) row[hidden_spade] = 0.0f;

  const struct {
    const char* name;
    std::array<uint8_t, 3> voids;
    const Weights& weights;
    bool uniform_world, weighted_world;
  } cases[] = {
      {"no constraint", {0, 0, 0}, ones, true, true},
      // Every other seat void in spades: the hidden spades have nowhere to go.
      {"spades nowhere", {0b0001, 0b0001, 0b0001}, ones, false, false},
      // Two seats void in spades and hearts leave the third more of them than it has room for.
      {"no room", {0b0011, 0b0011, 0}, ones, false, false},
      // No seat may hold one hidden spade.
      {"card forbidden", {0, 0, 0}, forbidden, true, false},
  };
  ASSERT_GT(card_count(~open.hands[observer] & (suit_mask(0) | suit_mask(1))), 8);
  for (const auto& c : cases) {
    const GameState state = opening_with_voids(c.voids);
    Rng rng = test::seeded_rng(14);
    for (int i = 0; i < 20; ++i) {
      EXPECT_EQ(determinize_uniform(state, observer, rng).has_value(), c.uniform_world) << c.name;
      EXPECT_EQ(determinize_weighted(state, observer, c.weights, rng).has_value(), c.weighted_world)
          << c.name;
    }
  }
}

// A seeded run is reproducible only if the weighted sampler draws one float per card it
// places, nothing at the card where an attempt fails, and gives up after 50 attempts.
TEST(Determinize, WeightedDrawsPerSample) {
  const GameState state = opening_with_voids({0, 0, 0});
  const int observer = state.current_player;
  const int first_other = next_seat(observer);
  Weights ones, one_seat, none;
  fill_weights(ones, 1.0f);
  fill_weights(none, 0.0f);
  fill_weights(one_seat, 0.0f);
  for (float& weight : one_seat[first_other]) weight = 1.0f;
  const struct {
    const char* name;
    const Weights& weights;
    bool world;
    int draws;
  } cases[] = {
      {"every card placed at the first attempt", ones, true, 24},
      // Each attempt fills the one allowed hand, then finds no room for the ninth card.
      {"50 attempts of 8 cards", one_seat, false, 50 * 8},
      // A card no seat may hold stops every attempt before anything is drawn.
      {"a card nowhere", none, false, 0},
  };
  for (const auto& c : cases) {
    Rng rng = test::seeded_rng(17);
    Rng expected = rng;
    for (int i = 0; i < c.draws; ++i) expected.next();
    EXPECT_EQ(determinize_weighted(state, observer, c.weights, rng).has_value(), c.world) << c.name;
    EXPECT_EQ(rng.next(), expected.next()) << c.name;
  }
}

// Holder frequencies of every hidden card over many worlds.
using Frequencies = std::array<std::array<double, kNumCards>, 4>;

Frequencies holder_frequencies(int samples, const std::function<std::optional<GameState>()>& draw) {
  Frequencies counts{};
  int worlds = 0;
  for (int i = 0; i < samples; ++i) {
    const auto world = draw();
    if (!world) continue;
    ++worlds;
    for (int seat = 0; seat < 4; ++seat)
      for (int card = 0; card < kNumCards; ++card)
        counts[seat][card] += contains(world->hands[seat], card);
  }
  EXPECT_EQ(worlds, samples);
  for (auto& row : counts)
    for (double& count : row) count /= worlds;
  return counts;
}

// Without voids both samplers with equal weights give every hidden card to each other seat
// in proportion to its hand size (here mid-trick, sizes 7, 7 and 8); a heavier weight moves
// a card toward its seat. (With voids the two differ: the weighted sampler places the cards
// of a suit some seat is void in first, the uniform one suit by suit.)
TEST(Determinize, WeightsShapeTheDeal) {
  constexpr int kSamples = 20000;
  GameState state = opening_with_voids({0, 0, 0});
  for (int i = 0; i < 2; ++i) play_card(state, lowest_card(legal_plays(state)));
  std::memset(state.voids, 0, 4);
  const int observer = state.current_player;
  Rng rng = test::seeded_rng(15);
  Weights ones;
  fill_weights(ones, 1.0f);
  const Frequencies uniform =
      holder_frequencies(kSamples, [&] { return determinize_uniform(state, observer, rng); });
  const Frequencies weighted = holder_frequencies(
      kSamples, [&] { return determinize_weighted(state, observer, ones, rng); });
  const CardSet hidden = ~(state.hands[observer] | state.played);
  for (int seat = 0; seat < 4; ++seat)
    for (int card = 0; card < kNumCards; ++card) {
      const double p = seat == observer || !contains(hidden, card)
                           ? contains(state.hands[seat], card) * (seat == observer)
                           : card_count(state.hands[seat]) / 22.0;
      const double bound = 5 * std::sqrt(p * (1 - p) / kSamples) + 1e-9;
      EXPECT_NEAR(uniform[seat][card], p, bound) << seat << " " << card_name(card);
      EXPECT_NEAR(weighted[seat][card], p, bound) << seat << " " << card_name(card);
    }

  // The lowest hidden card is placed first: chances 3 x 7 against 7 and 8 when one seat of
  // seven cards has weight 3 on it.
  Weights favoured;
  fill_weights(favoured, 1.0f);
  const int card = lowest_card(hidden);
  int seat = next_seat(observer);
  while (card_count(state.hands[seat]) != 7) seat = next_seat(seat);
  favoured[seat][card] = 3.0f;
  const Frequencies shifted = holder_frequencies(
      kSamples, [&] { return determinize_weighted(state, observer, favoured, rng); });
  const double p = 21.0 / 36.0;
  EXPECT_NEAR(shifted[seat][card], p, 5 * std::sqrt(p * (1 - p) / kSamples));
}

// Analysis set-ups may leave the observer without cards: all 32 cards hidden, dealt to hands
// of 10, 11 and 11.
TEST(Determinize, EveryCardHidden) {
  const CardSet hands[4] = {0, 0x000003FF, 0x001FFC00, 0xFFE00000};
  GameState state = deal_from_hands(hands, 3);
  start_play(state);
  ASSERT_EQ(state.current_player, 0);
  Weights ones;
  fill_weights(ones, 1.0f);
  Rng rng = test::seeded_rng(16);
  for (int i = 0; i < 50; ++i) {
    const auto uniform = determinize_uniform(state, 0, rng);
    const auto weighted = determinize_weighted(state, 0, ones, rng);
    ASSERT_TRUE(uniform && weighted);
    for (const GameState& world : {*uniform, *weighted}) {
      expect_consistent_world(state, 0, world, nullptr);
      EXPECT_EQ(world.hands[1] | world.hands[2] | world.hands[3], 0xFFFFFFFFu);
    }
  }
}

// Chances that already count the hand sizes (what a network with nothing to go on says: 7/22,
// 7/22 and 8/22 here) come out of the draw as they went in once made into draw weights; drawn
// as they are, the room of each hand would be counted twice (49/162 and 64/162).
TEST(Determinize, MarginalsMadeIntoDrawWeightsComeOutAsTheyWentIn) {
  constexpr int kSamples = 20000;
  GameState state = opening_with_voids({0, 0, 0});
  for (int i = 0; i < 2; ++i) play_card(state, lowest_card(legal_plays(state)));
  std::memset(state.voids, 0, 4);
  const int observer = state.current_player;
  Weights chances;
  for (int seat = 0; seat < 4; ++seat)
    for (float& chance : chances[seat]) chance = card_count(state.hands[seat]) / 22.0f;
  marginals_to_draw_weights(state, observer, chances);
  Rng rng = test::seeded_rng(16);
  const Frequencies drawn = holder_frequencies(
      kSamples, [&] { return determinize_weighted(state, observer, chances, rng); });
  const CardSet hidden = ~(state.hands[observer] | state.played);
  for (int seat = 0; seat < 4; ++seat)
    for (CardSet cards = hidden; seat != observer && cards; cards &= cards - 1) {
      const int card = lowest_card(cards);
      const double p = card_count(state.hands[seat]) / 22.0;
      EXPECT_NEAR(drawn[seat][card], p, 5 * std::sqrt(p * (1 - p) / kSamples))
          << seat << " " << card_name(card);
    }
}

}  // namespace
}  // namespace mirtal
