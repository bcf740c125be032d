#include "belief/card_beliefs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/actions.h"
#include "engine/bidding.h"
#include "engine/play.h"
#include "test_support.h"

namespace mirtal {
namespace {

using test::card_of;
using test::cards_of;

// Hearts are trump throughout. N and W hold no spade:
//   N  -    | 9 8 7 | A K Q | A K
//   E  A T K 8 | A  | T     | T Q
//   S  Q J 9 7 | T K | J    | J
//   W  -    | Q J | 9 8 7 | 9 8 7
constexpr const char* kHands = ".987.AKQ.AK/ATK8.A.T.TQ/QJ97.TK.J.J/.QJ.987.987";

struct Scaled {
  int seat;
  const char* cards;
  float factor;
};

struct WorkedUpdate {
  const char* name;
  std::string position;  // the state before the action
  int observer;
  int action;  // a card in the play; a bid code otherwise
  std::vector<Scaled> scaled;  // every other weight keeps its value
};

constexpr int N = 0, E = 1, S = 2, W = 3;

int bid(int points, int suit) { return bid_code(points / 10, suit); }

std::vector<WorkedUpdate> worked_updates() {
  const std::string hands = kHands;
  const std::string auction = "N:" + hands + " - bid:0/p0/E";  // E to speak first
  const std::string n_leads = "W:" + hands + " - 80hNS", e_leads = "N:" + hands + " - 80hNS";
  // E led the ace of spades and S followed low: W to play, void in spades.
  const std::string w_after_ace = "N:.987.AKQ.AK/TK8.A.T.TQ/QJ9.TK.J.J/.QJ.987.987 As7s 80hNS";
  // W then ruffed with the queen: N to play, void in spades.
  const std::string n_after_ruff = "N:.987.AKQ.AK/TK8.A.T.TQ/QJ9.TK.J.J/.J.987.987 As7sQh 80hNS";
  return {
      {"pass", auction, N, kPass, {{E, "9s 9d 9c", 0.7f}, {E, "Js Jh Jd Jc", 0.6f}}},
      {"pass by the observer", auction, E, kPass, {}},
      {"80 hearts", auction, S, bid(80, 1), {{E, "9h", 3.0f}, {E, "Jh", 5.0f}, {E, "Ah", 2.0f}}},
      {"120 spades", auction, N, bid(120, 0), {{E, "9s", 5.5f}, {E, "Js", 8.5f}, {E, "As", 3.5f}}},
      {"160 hearts", auction, S, bid(160, 1), {{E, "9h", 8.0f}, {E, "Jh", 12.0f}, {E, "Ah", 5.0f}}},
      {"capot spades",
       auction,
       W,
       kFirstCapot,
       {{E, "Js", 15.0f}, {E, "9s", 10.0f}, {E, "As", 8.0f}, {E, "Ah Ad Ac", 4.0f}}},
      {"coinche of spades",
       "N:" + hands + " - bid:80sN/p0/c0/E",
       W,
       kCoinche,
       {{E, "9s", 2.5f}, {E, "Js", 3.0f}, {E, "Ah Ad Ac", 2.0f}}},
      {"surcoinche of spades",
       "N:" + hands + " - bid:80sN/p0/c1/S",
       N,
       kSurcoinche,
       {{S, "7s 8s Qs Ks Ts As", 2.0f}, {S, "9s Js", 3.0f}}},

      {"trump lead", n_leads, S, card_of("9h"), {{N, "7h 8h Jh Qh Ah", 1.8f}}},
      {"plain ace lead",
       n_leads,
       W,
       card_of("Ac"),
       {{N, "Kc", 1.8f},
        {N, "Tc", 2.5f},
        {E, "Kc", 0.8f},
        {S, "Kc", 0.8f},
        {E, "Tc", 0.7f},
        {S, "Tc", 0.7f}}},
      {"ten lead", e_leads, S, card_of("Td"), {{E, "Ad", 2.0f}}},
      {"king lead", n_leads, S, card_of("Kd"), {{N, "Ad", 1.8f}}},
      {"low lead",
       e_leads,
       S,
       card_of("8s"),
       {{E, "As", 0.65f},
        {E, "Ts", 0.7f},
        {N, "As", 1.3f},
        {W, "As", 1.3f},
        {N, "Ts", 1.2f},
        {W, "Ts", 1.2f}}},
      {"queen lead", n_leads, S, card_of("Qd"), {}},

      // N led the 7 of trumps and E took it with the ace: S's king shows neither the 9 nor the
      // jack.
      {"undertrump",
       "W:.98.AKQ.AK/ATK8..T.TQ/QJ97.TK.J.J/.QJ.987.987 7hAh 80hNS",
       E,
       card_of("Kh"),
       {{S, "9h Jh", 0.0f}}},
      {"overtrump",
       "W:.97.AKQ.AK/ATK8.A.T.TQ/QJ97.TK.J.J/.QJ.987.987 8h 80hNS",
       S,
       card_of("Ah"),
       {}},
      {"plain follow",
       "N:.987.AKQ.AK/TK8.A.T.TQ/QJ97.TK.J.J/.QJ.987.987 As 80hNS",
       W,
       card_of("7s"),
       {}},

      // W's partner E is winning: no hard inference on trumps.
      {"low ruff, partner winning",
       w_after_ace,
       E,
       card_of("Qh"),
       {{W, "Qs Js 9s", 0.0f}, {N, "9h", 1.3f}, {S, "9h", 1.3f}, {N, "Jh", 1.4f}, {S, "Jh", 1.4f}}},
      {"undertrump ruff",
       n_after_ruff,
       E,
       card_of("8h"),
       {{N, "Qs Js 9s", 0.0f},
        {N, "9h Jh Kh Th", 0.0f},
        {S, "9h", 1.3f},
        {W, "9h", 1.3f},
        {S, "Jh", 1.4f},
        {W, "Jh", 1.4f}}},
      {"ruff with the nine",
       n_after_ruff,
       E,
       card_of("9h"),
       {{N, "Qs Js 9s", 0.0f}, {N, "7h 8h Jh Kh Th", 1.4f}}},
      // N, holding the ace of trumps, overtrumps W's queen: nothing to infer about its trumps.
      {"overtrump ruff",
       "N:.A87.AKQ.AK/TK8.9.T.TQ/QJ9.TK.J.J/.J.987.987 As7sQh 80hNS",
       E,
       card_of("Ah"),
       {{N, "Qs Js 9s", 0.0f}}},
      // S is winning with the queen of spades and no trump is out: W must ruff, any trump will do.
      {"ruff with the king",
       "N:.987.AKQ.AK/ATK.A.T.TQ/J97.TQ.J.J/.KJ.987.987 8sQs 80hNS",
       N,
       card_of("Kh"),
       {{W, "As Ts Ks Js 9s 7s", 0.0f}}},
      {"discard under a trump",
       n_after_ruff,
       W,
       card_of("Qd"),
       {{N, "Ks Ts 8s Qs Js 9s", 0.0f},
        {N, "9h Kh Th Ah", 0.0f},
        {N, "Ad", 0.75f},
        {N, "Td", 0.8f},
        {E, "Ad", 1.2f},
        {S, "Ad", 1.2f},
        {E, "Td", 1.15f},
        {S, "Td", 1.15f}}},
      // E led the 8 and S is winning with the queen: W's discard shows no trump at all.
      {"discard, opponent winning",
       "N:.987.AKQ.AK/ATK.A.T.TQ/J97.TK.J.J/.QJ.987.987 8sQs 80hNS",
       S,
       card_of("7c"),
       {{W, "As Ts Ks", 0.0f},
        {W, "7h 8h 9h Jh Qh Ah", 0.0f},
        {W, "Ac", 0.75f},
        {W, "Tc", 0.8f},
        {N, "Ac", 1.2f},
        {E, "Ac", 1.2f},
        {N, "Tc", 1.15f},
        {E, "Tc", 1.15f}}},
      // S ruffed E's spade lead: N, its partner winning, may discard and keep its trumps.
      {"discard, partner winning with a trump",
       "N:.987.AKQ.AK/ATK.A.T.TQ/.J.987.987/QJ9.TK.J.J 8sQh7s 80hNS",
       E,
       card_of("Qd"),
       {{N, "Qs Js 9s", 0.0f}, {N, "Ad", 0.75f}, {S, "Ad", 1.2f}, {W, "Ad", 1.2f}}},
      {"discard, partner winning",
       w_after_ace,
       S,
       card_of("7c"),
       {{W, "Ks Ts 8s", 0.0f},
        {W, "Ac", 0.75f},
        {W, "Tc", 0.8f},
        {N, "Ac", 1.2f},
        {E, "Ac", 1.2f},
        {N, "Tc", 1.15f},
        {E, "Tc", 1.15f}}},
      {"the observer's own card", n_leads, N, card_of("Ad"), {}},
  };
}

// Every worked update: the listed weights scaled by their factors (0 for a hard inference),
// the played card 0 for everyone, every other weight as before. Weights start from the
// observer's knowledge, so a weight already 0 stays 0 under any factor.
TEST(CardBeliefs, WorkedUpdates) {
  for (const WorkedUpdate& u : worked_updates()) {
    const GameState before = test::cfn_position(u.position);
    CardBeliefs beliefs = init_card_beliefs(before, u.observer);
    const CardBeliefs initial = beliefs;
    update_card_beliefs(beliefs, before, before.current_player, u.action);
    float expected[4][32];
    for (int seat = 0; seat < 4; ++seat)
      for (int card = 0; card < 32; ++card) expected[seat][card] = initial.weights[seat][card];
    if (before.phase == kPlaying)
      for (auto& row : expected) row[u.action] = 0.0f;
    for (const Scaled& s : u.scaled)
      for (CardSet cards = cards_of(s.cards); cards; cards &= cards - 1) {
        const int card = lowest_card(cards);
        EXPECT_NE(initial.weights[s.seat][card], 0.0f) << u.name << ": " << card_name(card);
        expected[s.seat][card] = initial.weights[s.seat][card] * s.factor;
      }
    for (int seat = 0; seat < 4; ++seat)
      for (int card = 0; card < 32; ++card)
        EXPECT_FLOAT_EQ(beliefs.weights[seat][card], expected[seat][card])
            << u.name << ": seat " << seat << " " << card_name(card);
    EXPECT_EQ(beliefs.observer, u.observer);
  }
}

// Before any card, the observer's row is 1 on its own cards and the other rows 1 on every
// other card; later, played cards are 0 for everyone and a seat's void suit 0 for it.
TEST(CardBeliefs, InitialKnowledge) {
  const GameState fresh = test::cfn_position(std::string("N:") + kHands + " - bid:0/p0/E");
  const CardBeliefs b = init_card_beliefs(fresh, S);
  for (int seat = 0; seat < 4; ++seat)
    for (int card = 0; card < 32; ++card) {
      const bool own = contains(fresh.hands[S], card);
      EXPECT_EQ(b.weights[seat][card], (seat == S) == own ? 1.0f : 0.0f) << seat << " " << card;
    }

  // W ruffed E's spade ace: W is void in spades.
  const GameState later =
      test::cfn_position("N:.987.AKQ.AK/TK8.A.T.TQ/QJ9.TK.J.J/.J.987.987 As7sQh 80hNS");
  const CardBeliefs seen = init_card_beliefs(later, E);
  for (int card = 0; card < 32; ++card) {
    const bool played = contains(later.played, card);
    for (int seat = 0; seat < 4; ++seat) {
      float want = 0.0f;
      if (!played && seat == E) want = contains(later.hands[E], card);
      if (!played && seat != E && !contains(later.hands[E], card))
        want = seat == W && suit_of(card) == 0 ? 0.0f : 1.0f;
      EXPECT_EQ(seen.weights[seat][card], want) << seat << " " << card_name(card);
    }
  }
}

TEST(CardBeliefs, ExcludeHigherTrumps) {
  const struct {
    const char* rank;
    const char* higher;
  } cases[] = {{"7d", "8d 9d Jd Qd Kd Td Ad"},
               {"8d", "9d Jd Qd Kd Td Ad"},
               {"9d", "Jd"},
               {"Jd", ""},
               {"Qd", "9d Jd Kd Td Ad"},
               {"Kd", "9d Jd Td Ad"},
               {"Td", "9d Jd Ad"},
               {"Ad", "9d Jd"}};
  for (const auto& c : cases) {
    CardBeliefs b{};
    for (auto& row : b.weights)
      for (float& w : row) w = 2.0f;
    exclude_higher_trumps(b, W, 2, rank_of(card_of(c.rank)));
    for (int seat = 0; seat < 4; ++seat)
      for (int card = 0; card < 32; ++card) {
        const bool cleared = seat == W && contains(cards_of(c.higher), card);
        EXPECT_EQ(b.weights[seat][card], cleared ? 0.0f : 2.0f) << c.rank << " " << card_name(card);
      }
  }
}

// Through random deals, bid and played legally, from every seat's point of view: the hard
// inferences never rule out a card its holder still has, no weight is negative, a weight once
// 0 stays 0, and the observer's row stays 1 exactly on its hand.
TEST(CardBeliefs, SoundThroughRandomDeals) {
  Rng rng = test::seeded_rng(21);
  for (int deal = 0; deal < 300; ++deal) {
    GameState state = random_deal(rng);
    CardBeliefs beliefs[4];
    for (int seat = 0; seat < 4; ++seat) beliefs[seat] = init_card_beliefs(state, seat);
    while (state.phase != kDone) {
      const uint64_t legal = legal_action_set(state);
      const int action = random_member(rng, legal);
      for (CardBeliefs& b : beliefs) {
        const CardBeliefs previous = b;
        update_card_beliefs(b, state, state.current_player, action);
        for (int seat = 0; seat < 4; ++seat)
          for (int card = 0; card < 32; ++card) {
            EXPECT_GE(b.weights[seat][card], 0.0f);
            if (previous.weights[seat][card] == 0.0f) {
              EXPECT_EQ(b.weights[seat][card], 0.0f);
            }
          }
      }
      apply_action(state, action);
      for (const CardBeliefs& b : beliefs)
        for (int seat = 0; seat < 4; ++seat)
          for (CardSet held = state.hands[seat]; held; held &= held - 1) {
            const int card = lowest_card(held);
            ASSERT_GT(b.weights[seat][card], 0.0f)
                << "observer " << int{b.observer} << " rules out " << card_name(card) << " of seat "
                << seat << " at " << to_cfn(state);
            if (seat == b.observer) {
              EXPECT_EQ(b.weights[seat][card], 1.0f);
            }
          }
      for (const CardBeliefs& b : beliefs)
        for (int card = 0; card < 32; ++card)
          if (!contains(state.hands[b.observer], card)) {
            EXPECT_EQ(b.weights[b.observer][card], 0.0f);
          }
    }
  }
}

TEST(CardBeliefs, NormalisedPerCard) {
  CardBeliefs b{};
  b.observer = 0;
  b.weights[1][5] = 1.0f;
  b.weights[2][5] = 3.0f;
  b.weights[3][9] = 0.5f;
  // Each weight times the reciprocal of the column's sum, taken seat by seat: dividing by the
  // sum would give 0.5625 for the third weight here.
  b.weights[1][12] = 0.7f;
  b.weights[2][12] = 0.7f;
  b.weights[3][12] = 1.8f;
  const CardBeliefs n = normalised_card_beliefs(b);
  EXPECT_FLOAT_EQ(n.weights[1][5], 0.25f);
  EXPECT_FLOAT_EQ(n.weights[2][5], 0.75f);
  EXPECT_EQ(n.weights[3][9], 1.0f);
  EXPECT_EQ(n.weights[1][12], 0.21875001f);
  EXPECT_EQ(n.weights[3][12], 0.56250006f);
  EXPECT_EQ(n.weights[1][0], 0.0f);  // a card no seat holds keeps its zeros
  EXPECT_EQ(n.observer, 0);
}

}  // namespace
}  // namespace mirtal
