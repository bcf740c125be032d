// The three networks: layouts inferred from file sizes, refused files and their messages, the card
// player's slot codes mapped back to cards, the belief probabilities and sampling table.
#include <unistd.h>

#include <cmath>
#include <limits>

#include "belief/belief_net.h"
#include "belief/belief_obs.h"
#include "bid/bid_net.h"
#include "bid/bid_obs.h"
#include "engine/bidding.h"
#include "nn_test_support.h"
#include "play/dmc_net.h"
#include "play/dmc_obs.h"
#include "test_support.h"

namespace mirtal {
namespace {

using test::card_of;
using test::cards_of;

TEST(DmcNet, LayoutInference) {
  struct Case {
    uint64_t floats;
    int hidden;
    std::optional<int> input;  // none: no layout fits
    bool dueling;
  };
  const uint64_t plain_415 = 2'564'128;  // H = 1024, D = 415, plain head
  const Case cases[] = {
      {plain_415, 1024, 415, false},
      {plain_415 + 1025, 1024, 415, true},
      // The wrong hidden size still divides: the inference is arithmetic only.
      {plain_415, 512, 3943, false},
      {plain_415 + 1, 1024, 414, true},  // one float more is a dueling head on one input less
      {plain_415 + 2, 1024, std::nullopt, false},
      {0, 1024, std::nullopt, false},
      {2 * 16 * 16 + 41 * 16 + 32, 16, std::nullopt, false},  // no input floats left
      {2 * 16 * 16 + 41 * 16 + 32 + 16 * 411, 16, 411, false},
      // Both heads fit only for H = 1 (75 and 77 floats besides the inputs): the plain head unless
      // only the dueling one has a known input size.
      {75 + 415, 1, 415, false},
      {75 + 417, 1, 415, true},
      {75 + 425, 1, 425, false},
  };
  for (const Case& c : cases) {
    const std::optional<DenseShape> shape = infer_layout(kDmcNetwork, c.floats, c.hidden);
    ASSERT_EQ(shape.has_value(), c.input.has_value()) << c.floats;
    if (!shape) continue;
    EXPECT_EQ(shape->input_size, *c.input) << c.floats;
    EXPECT_EQ(shape->dueling, c.dueling) << c.floats;
  }
}

TEST(DmcNet, LoadMessages) {
  test::TempDir dir;
  const auto load_error = [&](const std::vector<float>& floats, int hidden) {
    test::write_floats(dir.file("w"), floats);
    return load_dmc_net(dir.file("w"), hidden).error;
  };
  const int h = 8;
  const auto count = [&](int d, bool dueling) { return dense_float_count({d, h, 3, 32, dueling}); };
  EXPECT_EQ(load_error(std::vector<float>(count(415, true)), h), "");
  EXPECT_EQ(load_error(std::vector<float>(count(411, false)), h), "");
  EXPECT_EQ(
      load_error({}, 1024),
      "cannot infer obs_dim: 0 floats, hidden=1024 (neither standard nor dueling layout fits)");
  EXPECT_EQ(load_error(std::vector<float>(count(416, false)), h),
            "obs_dim=416 cannot be fed (accepted: 1-415)");
  EXPECT_EQ(load_error(std::vector<float>(count(444, true)), h),
            "obs_dim=444 cannot be fed (accepted: 1-415)");
  // A 40 GB file (sparse: it takes no disk) is judged by its size alone and never read.
  const uint64_t huge = dense_float_count({10'000'000, 1024, 3, 32, false});
  ASSERT_EQ(truncate(dir.file("w").c_str(), static_cast<off_t>(huge * 4)), 0);
  EXPECT_EQ(load_dmc_net(dir.file("w"), 1024).error,
            "obs_dim=10000000 cannot be fed (accepted: 1-415)");
  EXPECT_EQ(load_dmc_net(dir.file("w"), 65536).error,
            "hidden=65536 is above the largest hidden size, 65535");
  EXPECT_EQ(build_network(kDmcNetwork, std::vector<float>(10), {415, h, 3, 32, true}).error,
            "weight file has 10 floats, expected " + std::to_string(count(415, true)) +
                " for hidden=8, dueling=true");
}

// A card-player network whose Q-values are its head biases: zero weights everywhere.
DmcNet biased_dmc_net(int input, const std::vector<float>& q) {
  const DenseShape shape{input, 4, 3, 32, false};
  std::vector<float> floats(dense_float_count(shape), 0.0f);
  std::copy(q.begin(), q.end(), floats.end() - 32);
  return DmcNet{DenseNet(build_dense_layers(floats.data(), shape))};
}

TEST(DmcNet, LoadsOfTheSameBytesShareOneCopy) {
  test::TempDir dir;
  std::vector<float> floats = test::random_floats(3, dense_float_count({415, 16, 3, 32, false}));
  test::write_floats(dir.file("a"), floats);
  test::write_floats(dir.file("b"), floats);  // the same bytes under another name
  const DmcNet first = *load_dmc_net(dir.file("a"), 16).value;
  EXPECT_EQ(load_dmc_net(dir.file("a"), 16).value->net.layers(), first.net.layers());
  EXPECT_EQ(load_dmc_net(dir.file("b"), 16).value->net.layers(), first.net.layers());
  floats[7] += 1.0f;  // a rewritten file is another network
  test::write_floats(dir.file("a"), floats);
  EXPECT_NE(load_dmc_net(dir.file("a"), 16).value->net.layers(), first.net.layers());
}

TEST(DmcNet, SlotCodesAreMappedBackToCards) {
  // Seat 0 leads with spades trump: its hearts, a longer suit than its diamonds, sit in slot 1.
  const CardSet hands[4] = {
      cards_of("Js 9s Ah Kh 7h Ad 8d 7c"), cards_of("7s 8s Qs Ks Ts As 8h 9h"),
      cards_of("Jh Qh Th 7d 9d Jd Qd Kd"), cards_of("Td 8c 9c Jc Qc Kc Tc Ac")};
  test::Position p = test::position(hands, 3, {1, 0, 0, 0});
  std::vector<float> q(32);
  for (int code = 0; code < 32; ++code) q[code] = static_cast<float>(code % 8);  // rank only
  q[8 + kAce] = 9.0f;  // slot 1's ace
  DmcNet net = biased_dmc_net(kDmcObservationSize, q);
  const ScoredActions scored = dmc_choose(net, p.state, p.history);
  EXPECT_EQ(scored.best, card_of("Ah"));
  // Listed by slot code: trumps, then hearts, diamonds, clubs.
  const std::vector<int> order = {card_of("9s"), card_of("Js"), card_of("7h"), card_of("Kh"),
                                  card_of("Ah"), card_of("8d"), card_of("Ad"), card_of("7c")};
  ASSERT_EQ(scored.count, 8);
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(scored.actions[k], order[k]) << k;
    EXPECT_EQ(scored.values[k], k == 4 ? 9.0f : static_cast<float>(rank_of(order[k])));
  }

  // The same values for a network reading the play observation: real card codes.
  DmcNet plain = biased_dmc_net(372, q);
  const ScoredActions real = dmc_choose(plain, p.state, p.history);
  EXPECT_EQ(real.best, card_of("Ah"));
  EXPECT_EQ(real.actions[0], card_of("9s"));
  EXPECT_EQ(real.values[6], 7.0f);  // the ace of diamonds at its own code 23: q = 23 % 8

  // One legal card: one entry, and it is the choice.
  p.step(card_of("Ah"));
  const ScoredActions follow = dmc_choose(plain, p.state, p.history);
  ASSERT_EQ(follow.count, 2);  // seat 1 holds two hearts
  EXPECT_EQ(follow.best, card_of("9h"));
}

TEST(BidNet, LayoutInference) {
  const auto count = [](int d, int h, int layers, bool dueling) {
    return dense_float_count({d, h, layers, 43, dueling});
  };
  struct BidLayout {
    int layers;
    bool dueling;
    int input_size;
  };
  struct Case {
    uint64_t floats;
    int hidden;
    std::optional<BidLayout> expected;
  };
  const Case cases[] = {
      {256 * 111 + 256 * 259 + 43 * 256 + 43, 256, BidLayout{2, false, 108}},
      {count(108, 256, 2, true), 256, BidLayout{2, true, 108}},
      {count(117, 64, 4, true), 64, BidLayout{4, true, 117}},
      // Fits (2, plain, 367) and (3, plain, 108): the known input size wins.
      {count(367, 256, 2, false), 256, BidLayout{3, false, 108}},
      // Fits (2, plain, 400) and (3, plain, 141), neither known: more layers win.
      {count(400, 256, 2, false), 256, BidLayout{3, false, 141}},
      {1000, 256, std::nullopt},
      {count(501, 1024, 2, false), 1024, std::nullopt},  // inputs above 500 are not tried
      // With H = 1 all six candidates fit: among the known input sizes the most blocks, then the
      // dueling head; with none known, the deepest dueling layout.
      {count(108, 1, 4, true), 1, BidLayout{4, true, 108}},
      {count(108, 1, 4, false), 1, BidLayout{4, false, 108}},  // beats (3, dueling, 110)
      {count(113, 1, 3, true), 1, BidLayout{3, true, 113}},  // beats (2, dueling, 117)
      {count(197, 1, 4, true), 1, BidLayout{4, true, 197}},
  };
  for (const Case& c : cases) {
    const std::optional<DenseShape> shape = infer_layout(kBidNetwork, c.floats, c.hidden);
    ASSERT_EQ(shape.has_value(), c.expected.has_value()) << c.floats;
    if (!shape) continue;
    EXPECT_EQ(shape->hidden_layers, c.expected->layers) << c.floats;
    EXPECT_EQ(shape->dueling, c.expected->dueling) << c.floats;
    EXPECT_EQ(shape->input_size, c.expected->input_size) << c.floats;
  }
}

TEST(BidNet, LoadTriesTheStandardWidthsAndReportsTheFirst) {
  test::TempDir dir;
  const std::string path = dir.file("w");
  test::write_floats(path, std::vector<float>(dense_float_count({113, 512, 2, 43, false})));
  Outcome<BidNet> loaded = load_bid_net(path, 0);
  ASSERT_TRUE(loaded.value) << loaded.error;
  EXPECT_EQ(loaded.value->net.shape().hidden_size, 512);
  EXPECT_EQ(loaded.value->net.shape().input_size, 113);
  EXPECT_EQ(
      load_bid_net(path, 256).error,
      "cannot infer architecture: " + std::to_string(dense_float_count({113, 512, 2, 43, false})) +
          " floats, hidden=256 (tried 2-4 layers, standard+dueling)");

  test::write_floats(path, std::vector<float>(1000));
  const std::string cannot =
      "cannot infer architecture: 1000 floats, hidden=256 (tried 2-4 layers, standard+dueling)";
  EXPECT_EQ(load_bid_net(path, 0).error, cannot);
  EXPECT_EQ(load_bid_net(path, 256).error, cannot);
  // A layout of an input size no bid observation has is refused.
  test::write_floats(path, std::vector<float>(dense_float_count({141, 256, 3, 43, false})));
  EXPECT_EQ(load_bid_net(path, 256).error,
            "obs_dim=141 cannot be fed (accepted: 108, 110, 113, 117)");
  EXPECT_EQ(build_network(kBidNetwork, std::vector<float>(7), {110, 16, 3, 43, true}).error,
            "weight file has 7 floats, expected " +
                std::to_string(dense_float_count({110, 16, 3, 43, true})) +
                " for obs_dim=110, hidden=16, layers=3, dueling=true");
}

TEST(BidNet, ForwardListsLegalBidsOnly) {
  const DenseShape shape{108, 8, 2, 43, false};
  std::vector<float> floats(dense_float_count(shape), 0.0f);
  for (int a = 0; a < 43; ++a) floats[floats.size() - 43 + a] = a == 9 || a == 13 ? 5.0f : 0.0f;
  Outcome<DenseNet> dense = build_network(kBidNetwork, floats, shape);
  ASSERT_TRUE(dense.value);
  Outcome<BidNet> net{BidNet{std::move(*dense.value)}, ""};
  const CardSet hands[4] = {cards_of("7s"), cards_of("8s"), cards_of("9s"), cards_of("Js")};
  test::Position p = test::position(hands, 0, {5});  // 90 spades
  float obs[108];
  bid_observation(p.state, p.history, obs);
  const ScoredActions scored = bid_net_forward(*net.value, obs, legal_action_set(p.state));
  EXPECT_EQ(scored.best, 9);  // ties go to the lower code
  ASSERT_EQ(scored.count, 1 + 28 + 4 + 1);  // pass, 100 spades .. 160 clubs, capots, coinche
  EXPECT_EQ(scored.actions[0], kPass);
  EXPECT_EQ(scored.actions[1], 9);
  EXPECT_EQ(scored.actions[scored.count - 1], kCoinche);
}

TEST(BeliefNet, LayoutInferenceAndRefusals) {
  struct BeliefLayout {
    int input_size;
    int classes;
  };
  struct Case {
    uint64_t floats;
    std::optional<BeliefLayout> expected;
  };
  const Case cases[] = {
      {483'424, BeliefLayout{330, 3}},
      {512 * 304 + 265216 + 16416 * 4, BeliefLayout{304, 4}},
      {512 * 7 + 265216 + 16416 * 3, BeliefLayout{7, 3}},
      {265216 + 16416 * 4, std::nullopt},
      {0, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<DenseShape> shape = infer_layout(kBeliefNetwork, c.floats, kBeliefHidden);
    ASSERT_EQ(shape.has_value(), c.expected.has_value()) << c.floats;
    if (!shape) continue;
    EXPECT_EQ(shape->input_size, c.expected->input_size);
    EXPECT_EQ(shape->outputs, 32 * c.expected->classes);
  }
  test::TempDir dir;
  const std::string path = dir.file("w");
  test::write_floats(path, std::vector<float>(512 * 380 + 265216 + 16416 * 3));
  EXPECT_EQ(load_belief_net_file(path).error, "obs_dim=380 cannot be fed (accepted: 1-330)");
  test::write_floats(path, {});
  EXPECT_EQ(load_belief_net_file(path).error,
            "cannot infer obs_dim: 0 floats, hidden=512 (expected layout doesn't fit)");
  EXPECT_EQ(build_network(kBeliefNetwork, std::vector<float>(3), {330, kBeliefHidden, 2, 96, false})
                .error,
            "weight file has 3 floats, expected 483424 for obs_dim=330, hidden=512, num_classes=3");
}

// A belief network whose logits are its head biases: `logit(card, class)`.
template <class Logit>
BeliefNet biased_belief_net(int input, int classes, Logit logit) {
  const DenseShape shape{input, kBeliefHidden, 2, 32 * classes, false};
  std::vector<float> floats(dense_float_count(shape), 0.0f);
  float* bias = floats.data() + floats.size() - 32 * classes;
  for (int card = 0; card < 32; ++card)
    for (int c = 0; c < classes; ++c) bias[card * classes + c] = logit(card, c);
  return belief_net(std::move(*build_network(kBeliefNetwork, floats, shape).value));
}

struct BeliefFixture {
  // Seat 1 to lead after the auction, seat 0 the observer; the observer holds all spades.
  test::Position p;
  CardSet known;
  BeliefFixture() {
    const CardSet hands[4] = {
        cards_of("7s 8s 9s Js Qs Ks Ts As"), cards_of("7h 8h 9h Jh Qh Kh Th Ah"),
        cards_of("7d 8d 9d Jd Qd Kd Td Ad"), cards_of("7c 8c 9c Jc Qc Kc Tc Ac")};
    p = test::position(hands, 0, {1, 0, 0, 0});
    p.step(card_of("7h"));
    known = p.state.hands[0] | card_bit(card_of("7h"));
  }
};

TEST(BeliefNet, ClassProbabilitiesPerCard) {
  BeliefFixture f;
  // Not linear in the class, so that taking the wrong three of four classes shows.
  const auto logit = [](int card, int c) {
    return 0.3f * static_cast<float>(c * c) - 0.1f * static_cast<float>(card % 5);
  };
  for (int classes : {3, 4}) {
    for (int input : {330, 304, 100}) {
      SCOPED_TRACE(testing::Message() << "K=" << classes << " D=" << input);
      BeliefNet net = biased_belief_net(input, classes, logit);
      float p[4][32];
      nn_card_probabilities(net, f.p.state, f.p.history, 0, nullptr, p);
      for (int card = 0; card < 32; ++card) {
        EXPECT_EQ(p[0][card], 0.0f);
        if (contains(f.known, card)) {
          for (int seat = 1; seat < 4; ++seat) EXPECT_EQ(p[seat][card], 0.0f) << card;
          continue;
        }
        // Softmax over the kept classes (the first of four dropped), seats next, partner, previous.
        float e[4], total = 0;
        for (int c = 0; c < classes; ++c)
          total += e[c] = std::exp(logit(card, c) - logit(card, classes - 1));
        float kept = 0;
        for (int c = classes - 3; c < classes; ++c) kept += e[c] / total;
        for (int seat = 1; seat < 4; ++seat)
          EXPECT_NEAR(p[seat][card], e[classes - 4 + seat] / total / kept, 1e-6) << card;
        EXPECT_NEAR(p[1][card] + p[2][card] + p[3][card], 1.0f, 1e-6);
      }
    }
  }
}

TEST(BeliefNet, LogitsThatOverflowedGiveEqualShares) {
  BeliefFixture f;
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float odd[3] = {inf, -inf, nan};
  for (int classes : {3, 4}) {
    // Three hearts the observer cannot see get one non-finite logit each.
    BeliefNet net = biased_belief_net(330, classes, [&](int card, int c) {
      return card >= 9 && card < 12 && c == 1 ? odd[card - 9] : 0.1f * static_cast<float>(c);
    });
    float p[4][32];
    nn_card_probabilities(net, f.p.state, f.p.history, 0, nullptr, p);
    for (int card = 9; card < 12; ++card)
      for (int seat = 1; seat < 4; ++seat) EXPECT_NEAR(p[seat][card], 1.0f / 3, 1e-6) << card;
    EXPECT_NE(p[1][12], p[3][12]);  // finite logits keep their softmax
  }
}

TEST(BeliefWeights, MaskedByTheBeliefsAndNormalisedPerCard) {
  BeliefFixture f;
  CardBeliefs beliefs{};
  beliefs.observer = 0;
  for (int card = 0; card < 32; ++card)
    for (int seat = 1; seat < 4; ++seat)
      beliefs.weights[seat][card] = contains(f.known, card) ? 0.0f : 1.0f;
  for (int card = 0; card < 32; ++card)
    if (contains(f.p.state.hands[0], card)) beliefs.weights[0][card] = 1.0f;
  for (int rank = 0; rank < 8; ++rank)
    beliefs.weights[2][make_card(1, rank)] = 0.0f;  // seat 2: no heart
  const int queen = card_of("Qd"), spade = card_of("As");
  beliefs.weights[1][queen] = 2.0f;
  beliefs.weights[3][queen] = 1.0f;
  beliefs.weights[2][queen] = 0.0f;

  float table[4][32];
  EXPECT_FALSE(belief_weights(nullptr, nullptr, f.p.state, f.p.history, 0, true, table));
  BeliefNet net = biased_belief_net(330, 3, [](int, int c) { return static_cast<float>(c); });
  EXPECT_FALSE(belief_weights(&net, nullptr, f.p.state, f.p.history, 0, false, table));

  // The rule-based weights alone: each column scaled by the reciprocal of its sum.
  ASSERT_TRUE(belief_weights(&net, &beliefs, f.p.state, f.p.history, 0, false, table));
  EXPECT_EQ(table[1][queen], 2.0f * (1.0f / 3.0f));
  EXPECT_EQ(table[3][queen], 1.0f * (1.0f / 3.0f));
  EXPECT_EQ(table[0][spade], 1.0f);

  // With the network: seats ruled out get 0 and the others share the column.
  ASSERT_TRUE(belief_weights(&net, &beliefs, f.p.state, f.p.history, 0, true, table));
  for (int rank = 1; rank < 8; ++rank) {
    const int heart = make_card(1, rank);
    EXPECT_EQ(table[2][heart], 0.0f);
    EXPECT_NEAR(table[1][heart] + table[3][heart], 1.0f, 1e-6);
    EXPECT_GT(table[3][heart], table[1][heart]);  // class 2 (previous) has the larger logit
  }
  for (int seat = 0; seat < 4; ++seat) EXPECT_EQ(table[seat][spade], 0.0f);

  // Weights so small that the reciprocal of their sum overflows: divided instead, still 1 in all.
  const float tiny = std::numeric_limits<float>::denorm_min();
  beliefs.weights[1][queen] = tiny;
  beliefs.weights[3][queen] = tiny;
  ASSERT_TRUE(belief_weights(nullptr, &beliefs, f.p.state, f.p.history, 0, true, table));
  EXPECT_EQ(table[1][queen], 0.5f);
  EXPECT_EQ(table[3][queen], 0.5f);
}

}  // namespace
}  // namespace mirtal
