#include "bid/eval/improved.h"

#include <gtest/gtest.h>

#include <vector>

#include "bid/eval/eval_helpers.h"
#include "engine/bidding.h"
#include "test_support.h"

namespace mirtal {
namespace {

using test::cards_of;

constexpr int S = 0, H = 1, D = 2, C = 3;
constexpr int bid(int points, int suit) { return bid_code(points / 10, suit); }

// The auction `bids` from `dealer`, then `hand` for the seat to move; the other seats share
// the rest of the deck, which no rule reads.
GameState after_auction(int dealer, const std::vector<int>& bids, const char* hand) {
  const CardSet hands[4] = {};
  GameState state = deal_from_hands(hands, dealer);
  for (int action : bids) apply_bid(state, action);
  const int mover = state.current_player;
  state.hands[mover] = cards_of(hand);
  int seat = next_seat(mover);
  for (int card = 0; card < kNumCards; ++card) {
    if (contains(state.hands[mover], card)) continue;
    if (card_count(state.hands[seat]) == 8) seat = next_seat(seat);
    state.hands[seat] |= card_bit(card);
  }
  return state;
}

struct BidCase {
  const char* situation;
  int dealer;
  std::vector<int> bids;
  const char* hand;
  int v1, v2;
};

// Dealer 0 makes seat 1 the first speaker; dealer 3 lets seat 0 open for partner seat 2.
const BidCase kWorkedHands[] = {
    // Where the two versions differ.
    {"first speaker, best 9 in spades", 0, {}, "Qs Ks Ts 7h 8h Kh 8d Kc", 0, bid(80, S)},
    {"partner of the first speaker, same hand",
     0,
     {0, 0},
     "Qs Ks Ts 7h 8h Kh 8d Kc",
     0,
     bid(80, S)},
    {"fourth seat, best 14 with the jack", 0, {0, 0, 0}, "Ks Ts 8h 7d Ad 7c 8c Jc", bid(90, C), 0},
    {"fourth seat, hearts A 10 K tie clubs at 20",
     0,
     {0, 0, 0},
     "Kh Th Ah Ad 7c Qc Kc Ac",
     bid(110, H),
     0},
    {"void in their hearts with three aces",
     0,
     {bid(80, H)},
     "As Ad Ac 7s 8s 7d 8d Kc",
     bid(90, S),
     kCoinche},
    // Void in the partner's suit scores at most 11, so the -3 never changes a raise; at 0 it
    // must compare as -3, not wrap to a score that bids 120.
    {"support, void in partner's spades at 0", 3, {bid(80, S), 0}, "8h Jh Qh 7d 8d Td 8c Tc", 0, 0},
    // Openings.
    {"second team, same hand as the first speaker", 0, {0}, "Qs Ks Ts 7h 8h Kh 8d Kc", 0, 0},
    {"best 11 in spades held K Q only", 0, {}, "Qs Ks 8h Ah Qd Ad Qc Ac", 0, 0},
    {"fourth seat, best 15 with the nine",
     0,
     {0, 0, 0},
     "8s 9s As 7d 8d Qd 7c Tc",
     bid(90, S),
     bid(90, S)},
    // Coinches and overcalls.
    {"J 9 of their hearts, nothing else",
     0,
     {bid(80, H)},
     "Jh 9h 7s 8s 7d 8d 7c 8c",
     kCoinche,
     kCoinche},
    {"four of their hearts and a side ace",
     0,
     {bid(80, H)},
     "7h 8h Qh Kh As 7s 7d 8d",
     kCoinche,
     kCoinche},
    {"four of their hearts, only the trump ace", 0, {bid(80, H)}, "Ah Th Kh Qh 7s 8s 7d 8d", 0, 0},
    {"void in their hearts with two aces", 0, {bid(80, H)}, "As Ad 7s 8s 7d 8d Kc Qc", 0, 0},
    {"their 120, strong spades", 0, {bid(120, H)}, "Js 9s As Ts Ks 7h 7d 7c", 0, 0},
    {"their 120, J 9 of hearts", 0, {bid(120, H)}, "Jh 9h 7s 8s 7d 8d 7c 8c", kCoinche, kCoinche},
    {"overcall of 80 at 13, hearts tie clubs",
     0,
     {bid(80, D)},
     "Qh Kh Th 7d Jd Ad 9c Kc",
     bid(90, H),
     bid(90, H)},
    {"overcall worth 100 over 90",
     0,
     {bid(90, D)},
     "Ks Ts 7h 9h Th 9d Qd Ad",
     bid(100, H),
     bid(100, H)},
    {"overcall worth 100 over 110", 0, {bid(110, D)}, "Ks Ts 7h 9h Th 9d Qd Ad", 0, 0},
    // Support of the partner.
    {"partner's 80 spades, spades 12, diamonds 16",
     3,
     {bid(80, S), 0},
     "Js Kh 8d Jd Kd Kc Tc Ac",
     bid(90, D),
     bid(90, D)},
    {"partner's 80 spades, spades 15",
     3,
     {bid(80, S), 0},
     "Qs Ts As 7h 7d 7c Jc Ac",
     bid(90, S),
     bid(90, S)},
    {"partner's 130 spades, strong hand", 3, {bid(130, S), 0}, "Js 9s As Ts Ks 7h 7d 7c", 0, 0},
    // After a coinche, from the bidder's side and from the coincher's.
    {"bidder's partner after a coinche",
     0,
     {bid(80, H), kCoinche},
     "Js 9s As Ts Ks 7h 7d 7c",
     0,
     0},
    {"coincher's partner", 0, {bid(80, H), kCoinche, 0}, "Js 9s As Ts Ks 7h 7d 7c", 0, 0},
};

TEST(Improved, WorkedHands) {
  for (const BidCase& c : kWorkedHands) {
    const GameState state = after_auction(c.dealer, c.bids, c.hand);
    EXPECT_EQ(improved_v1_bid(state), c.v1) << c.situation;
    EXPECT_EQ(improved_v2_bid(state, kImprovedV2DefL1), c.v2) << c.situation;
  }
}

// Second speaker (no position bonus): each bracket edge of the value table.
TEST(Improved, OpeningValueBrackets) {
  const std::pair<const char*, int> cases[] = {
      {"8s Js Jh Kh Td 7c 9c Qc", bid(80, H)},  {"Js As 7h 9h 7d Td Jc Qc", bid(80, S)},
      {"Ks As 9h Ah Kd Td 9c Kc", bid(90, H)},  {"7s 8s Qs Ks 7h Jh Ad Ac", bid(90, H)},
      {"7s 8s 7h Jh Th 7d Qc Ac", bid(100, H)}, {"8h Ah 8d Td 7c 8c Jc Kc", bid(100, C)},
      {"As Th Ah 7d Qd Td Ad 8c", bid(110, D)}, {"Qh Qd Td Ad 7c Jc Qc Ac", bid(110, C)},
      {"9s Js As 9h Kd Jc Tc Ac", bid(120, S)}, {"Js 9s As 7s Ah Kh 7c 8c", bid(120, S)},
  };
  for (auto [hand, expected] : cases) {
    const GameState state = after_auction(0, {0}, hand);
    EXPECT_EQ(improved_v1_bid(state), expected) << hand;
    EXPECT_EQ(improved_v2_bid(state, kImprovedV2DefL1), expected) << hand;
  }
}

// The support bonuses are zero in the shipped set; each is checked on its own at 5.
TEST(Improved, SupportBonuses) {
  using Setting = void (*)(ImprovedParams&);
  const struct {
    const char* bonus;
    Setting set;
    const char* hand;
    int expected;
  } cases[] = {
      {"jack", [](ImprovedParams& p) { p.support_jack_bonus = 5; }, "Js Ks 7h Jh Th 7d 8d 7c",
       bid(90, S)},
      {"nine", [](ImprovedParams& p) { p.support_nine_bonus = 5; }, "9s Ts 7h 9d Qd Kd 8c 9c",
       bid(90, S)},
      {"bare nine", [](ImprovedParams& p) { p.support_nine_bonus = 5; }, "9s 7h 9h Ah 7d 7c 8c 9c",
       0},
      {"side ace", [](ImprovedParams& p) { p.support_ace_bonus = 5; }, "9s 7h 9h Ah 7d 7c 8c 9c",
       bid(90, S)},
      {"length", [](ImprovedParams& p) { p.support_length_bonus = 5; }, "8s Ks Ts 7h Kd 7c 8c Tc",
       bid(90, S)},
      {"void", [](ImprovedParams& p) { p.support_void_adjustment = 5; }, "7h 8h Ah Kd Ad 7c 8c Ac",
       bid(90, S)},
  };
  for (const auto& c : cases) {
    // Spades score 8 to 10 and no own suit beats 15, so the shipped set passes each hand.
    const GameState state = after_auction(3, {bid(80, S), 0}, c.hand);
    EXPECT_EQ(improved_v2_bid(state, kImprovedV2DefL1), 0) << c.bonus;
    ImprovedParams params = kImprovedV2DefL1;
    c.set(params);
    EXPECT_EQ(improved_v2_bid(state, params), c.expected) << c.bonus;
  }
}

// Bids are offered only when legal; an illegal raise still leaves the own suit to try.
TEST(Improved, RulesFilterThroughTheLegalSet) {
  const CardSet hand = cards_of("Qs Ts As 7h 7d 7c Jc Ac");  // spades 15, clubs 19
  const uint64_t all = ~uint64_t{0};
  const uint64_t no_raise = all & ~(uint64_t{1} << bid(90, S));
  EXPECT_EQ(support_bid_v1(8, S, hand, all), bid(90, S));
  EXPECT_EQ(support_bid_v1(8, S, hand, no_raise), bid(100, C));
  EXPECT_EQ(support_bid_v1(8, S, hand, 0), 0);
  EXPECT_EQ(overcall_bid(8, H, hand, all), bid(100, C));
  EXPECT_EQ(overcall_bid(8, H, hand, all & ~(uint64_t{1} << bid(100, C))), 0);
}

TEST(Improved, BestTrumpSuit) {
  const CardSet hand = cards_of("Kh Th Ah Ad 7c Qc Kc Ac");  // 10, 20, 13, 20
  const std::pair<int, std::pair<int, int>> cases[] = {
      {-1, {H, 20}}, {S, {H, 20}}, {H, {C, 20}}, {C, {H, 20}}};
  for (auto [excluded, best] : cases) {
    const BestSuit found = best_trump_suit(hand, excluded);
    EXPECT_EQ(std::make_pair(int{found.suit}, int{found.score}), best) << excluded;
  }
  // All four suits score 0: the excluded first suit must not win the tie.
  const CardSet flat = cards_of("7s 8s 7h 8h 7d 8d 7c 8c");
  EXPECT_EQ(best_trump_suit(flat, -1).suit, S);
  EXPECT_EQ(best_trump_suit(flat, S).suit, H);
}

// Where a v2 refinement can change the answer; everywhere else the two versions must agree.
bool refinement_applies(const GameState& state) {
  const int seat = state.current_player;
  const CardSet hand = state.hands[seat];
  if (state.bid_value == 0)
    return state.pass_count == 3 || team_of(seat) == team_of(next_seat(state.dealer));
  const bool void_with_aces =
      suit_byte(hand, state.bid_suit) == 0 && card_count(hand & 0x80808080u) >= 3;
  return team_of(state.bid_player) != team_of(seat) && void_with_aces;
}

void expect_sound_answers(const GameState& state) {
  const uint64_t legal = legal_action_set(state);
  const int v1 = improved_v1_bid(state), v2 = improved_v2_bid(state, kImprovedV2DefL1);
  for (int action : {v1, v2}) {
    EXPECT_TRUE(action == 0 || (legal >> action & 1)) << action << " " << debug_text(state);
    EXPECT_TRUE(action <= bid(120, C) || action == kCoinche) << action << " " << debug_text(state);
    if (state.bid_coinche != 0) {
      EXPECT_EQ(action, 0) << debug_text(state);
    }
  }
  EXPECT_EQ(improved_v1_bid(state), v1);
  EXPECT_EQ(improved_v2_bid(state, kImprovedV2DefL1), v2);
  if (v1 != v2) {
    EXPECT_TRUE(refinement_applies(state)) << v1 << " " << v2 << " " << debug_text(state);
  }
}

// Random deals through random auctions (half the turns pass, so auctions stay low and long),
// then into the play and past the end.
TEST(Improved, SoundOnRandomAuctions) {
  Rng rng = test::seeded_rng(4);
  for (int deal = 0; deal < 3000; ++deal) {
    GameState state = random_deal(rng);
    while (state.phase == kBidding) {
      expect_sound_answers(state);
      apply_bid(state, rng.below(2) ? 0 : random_member(rng, legal_bids(state)));
    }
    if (state.phase == kPlaying) {
      for (int card = 0; card < 5; ++card) play_card(state, random_member(rng, legal_plays(state)));
      expect_sound_answers(state);
      state.phase = kDone;
    }
    EXPECT_EQ(improved_v1_bid(state), 0);
    EXPECT_EQ(improved_v2_bid(state, kImprovedV2DefL1), 0);
  }
}

}  // namespace
}  // namespace mirtal
