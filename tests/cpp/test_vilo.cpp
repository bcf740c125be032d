#include "bid/eval/vilo.h"

#include <gtest/gtest.h>

#include "bid/eval/eval_helpers.h"
#include "bid/eval/razez_aruv.h"
#include "bid/eval/roveruzu.h"
#include "bid/maxi.h"
#include "test_support.h"

namespace mirtal {
namespace {

using test::cfn_position;

struct BidCase {
  const char* position;  // hands (only the seat to act matters) and auction
  int expected;
};

// Dealer W unless the line says otherwise, so N speaks first and pass_count p puts seat p to act.
constexpr BidCase kViloCases[] = {
    // 130 on the J 9 alone: a five-card side suit and no loser outside.
    {"W:J9.AKQT8.A./-/-/- - bid:0/p0/N", 21},
    // 120: three side losers are allowed beside the K and Q of trumps...
    {"W:987.KQJ9.7./-/-/- - bid:0/p0/N", 18},
    // ...and without them the four J 9 A 7 trumps fall to 100 (the club void blocks 110).
    {"W:987.AJ97.7./-/-/- - bid:0/p0/N", 10},
    // 110 is for the first speaker only; the second bids 100 with the same hand.
    {"W:AJ97.K8.8.7/-/-/- - bid:0/p0/N", 13},
    {"W:-/AJ97.K8.8.7/-/- - bid:0/p1/E", 9},
    // Bare J 9 with a side ace: 90 from the first and third seats, nothing from the others.
    {"W:J9.A8.K8.Q7/-/-/- - bid:0/p0/N", 5},
    {"W:-/J9.A8.K8.Q7/-/- - bid:0/p1/E", 0},
    {"W:-/-/J9.A8.K8.Q7/- - bid:0/p2/S", 5},
    {"W:-/-/-/J9.A8.K8.Q7 - bid:0/p3/W", 0},
    // After three passes the jack suit needs a trump_score of 13: 12 passes, 13 bids.
    {"W:-/-/-/J87.7.7.KQ8 - bid:0/p3/W", 0},
    {"W:-/-/-/KJ7.7.7.TQ8 - bid:0/p3/W", 1},
    // Early seats without a pattern need two aces, then bid the longest suit; the K Q breaks
    // the tie between spades and hearts.
    {"W:A87.KQ8.T7./-/-/- - bid:0/p0/N", 0},
    {"W:A87.KQ8.A7./-/-/- - bid:0/p0/N", 2},
    {"W:TQ87.A.A7.7/-/-/- - bid:0/p0/N", 1},
    // The K Q wins a tie in length before trump_score does.
    {"W:T98.KQ7.A.A/-/-/- - bid:0/p0/N", 2},
    // Third seat: the longest suit, ties to the higher trump_score.
    {"W:-/-/Q87.KQ8.A7./- - bid:0/p2/S", 2},
    // Over the opponents' 80 hearts: jump with J 9 x, simple overcall with J x and a side ace.
    {"W:-/-/J97.87.KQ8./- - bid:80hE/p0/c0/S", 9},
    {"W:-/-/J8.87.A87.8/- - bid:80hE/p0/c0/S", 5},
    // Over 110 only the jump to 120 is left; over 120 there is no overcall at all.
    {"W:-/-/J97.87.KQ8./- - bid:110hE/p0/c0/S", 17},
    {"W:-/-/J8.87.A87.8/- - bid:110hE/p0/c0/S", 0},
    {"W:-/-/J97.87.KQ8./- - bid:120hE/p0/c0/S", 0},
    // Coinche: the J 9 of their suit even over 130; four trumps and an ace only up to 100; a
    // void with three aces.
    {"W:-/-/8.J9.KQ87.8/- - bid:130hE/p0/c0/S", 41},
    {"W:-/-/A87.KQ87.8.7/- - bid:100hE/p0/c0/S", 41},
    {"W:-/-/A87.KQ87.8.7/- - bid:110hE/p0/c0/S", 0},
    {"W:-/-/AK8..A87.A7/- - bid:80hE/p0/c0/S", 41},
    // The partner's early 80 spades, rule by rule.
    {"W:-/-/J97.A8.87.8/- - bid:80sN/p1/c0/S", 13},
    {"W:-/-/J87.87.87.8/- - bid:80sN/p1/c0/S", 9},
    {"W:-/-/J8.87.87.87/- - bid:80sN/p1/c0/S", 5},
    {"W:-/-/87.J98.K8.8/- - bid:80sN/p1/c0/S", 0},
    {"W:-/-/8.J98.K87.A/- - bid:80sN/p1/c0/S", 10},
    {"W:-/-/8.J87.K87.A/- - bid:80sN/p1/c0/S", 6},
    {"W:-/-/8.K87.K87.A/- - bid:80sN/p1/c0/S", 0},
    // The partner's 80 from the third seat: 90 plus a level per side ace, with a fit.
    {"W:J8.A87.A7.8/-/-/- - bid:80sS/p1/c0/N", 13},
    {"W:8.A87.AK7.8/-/-/- - bid:80sS/p1/c0/N", 0},
    // The partner's 90: 100 plus a level per side ace.
    {"W:-/-/98.A87.87.8/- - bid:90sN/p1/c0/S", 13},
    // The partner's 100: aces decide; a void needs one more.
    {"W:-/-/87.A8.A7.87/- - bid:100sN/p1/c0/S", 17},
    {"W:-/-/.A87.A87.87/- - bid:100sN/p1/c0/S", 13},
    {"W:-/-/.A87.K87.87/- - bid:100sN/p1/c0/S", 0},
    // The partner's 110: 120 with any trump honour or side ace.
    {"W:-/-/87.87.87.AT/- - bid:110hN/p1/c0/S", 18},
    {"W:-/-/Q87.87.K87./- - bid:110hN/p1/c0/S", 0},
    // Its own bid on top (a restored state), and any coinche: pass.
    {"W:-/-/J9.AKQT8.A./- - bid:80sS/p2/c0/S", 0},
    {"W:-/-/J9.AKQT8.A./- - bid:80sE/p0/c1/S", 0},
};

TEST(Vilo, WorkedHands) {
  for (const BidCase& c : kViloCases)
    EXPECT_EQ(vilo_bid(cfn_position(c.position)), c.expected) << c.position;
}

using Bidder = int (*)(const GameState&);

struct RuleBidder {
  const char* name;
  Bidder bid;
  int highest_value;  // value code of its highest bid
};

constexpr RuleBidder kRuleBidders[] = {
    {"vilo", vilo_bid, 13},
    {"razez_aruv", razez_aruv_bid, 12},
    {"roveruzu", roveruzu_bid, 12},
    {"maxi", maxi_bid, 13},
};

// Checks every rule bidder on the position; returns their answers in kRuleBidders order.
void check_answers(const GameState& s, int answers[4]) {
  const uint64_t legal = legal_action_set(s);
  for (int i = 0; i < 4; ++i) {
    const RuleBidder& b = kRuleBidders[i];
    const int a = b.bid(s);
    answers[i] = a;
    ASSERT_EQ(b.bid(s), a) << b.name << " " << to_cfn(s);
    ASSERT_TRUE(a == kPass || ((legal >> a) & 1)) << b.name << " " << a << " " << to_cfn(s);
    if (s.phase == kDone) {
      ASSERT_EQ(a, kPass) << b.name;
    }
    if (s.phase != kBidding) continue;
    ASSERT_TRUE(a == kCoinche || a <= bid_code(b.highest_value, 3))
        << b.name << " " << a << " " << to_cfn(s);
    if (s.bid_coinche != 0) {
      ASSERT_EQ(a, kPass) << b.name << " " << to_cfn(s);
    }
  }
}

TEST(RuleBidders, AnswerLegallyWithinTheirLevelsAndPassAfterCoinche) {
  Rng rng = test::seeded_rng(2024);
  int answers[4];
  for (int deal = 0; deal < 4000; ++deal) {
    GameState s = random_deal(rng);
    // Half of the actions come from the bidders themselves, so their own auctions are reached.
    while (s.phase == kBidding) {
      check_answers(s, answers);
      if (HasFatalFailure()) return;
      const unsigned pick = rng.below(8);
      apply_bid(s, pick < 4 ? answers[pick] : random_member(rng, legal_bids(s)));
    }
    // Outside the auction the bid codes are tested against the legal cards, or nothing.
    for (int card = 0; card < 3 && s.phase == kPlaying; ++card) {
      check_answers(s, answers);
      if (HasFatalFailure()) return;
      play_card(s, random_member(rng, legal_plays(s)));
    }
    check_answers(s, answers);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace mirtal
