#include <gtest/gtest.h>

#include "bid/eval/razez_aruv.h"
#include "bid/eval/roveruzu.h"
#include "bid/eval/trick_scoring.h"
#include "test_support.h"

namespace mirtal {
namespace {

using test::cfn_position;

TEST(RazezRoveruzu, TrickScoreCountsHonoursLengthAcesAndGuardedTens) {
  // Spades: J, the nine with company, a third trump, the heart and club aces and the guarded
  // diamond ten (which costs 5): 6 tricks and 10 - 5 points.
  const CardSet hand = test::cards_of("Js 9s 8s Ah Td 7d Ac Kc");
  const int16_t expected[4] = {125, 35, 40, 35};
  for (int t = 0; t < 4; ++t) EXPECT_EQ(suit_trick_score(hand, t, 0), expected[t]) << t;
  EXPECT_EQ(suit_trick_score(hand, 0, 20), 145);
  // A bare ten is neither a trick nor a cost.
  EXPECT_EQ(suit_trick_score(test::cards_of("Js 9s 8s Ah Td Ac Kc 7c"), 0, 0), 110);
  const std::pair<int, int> levels[] = {{-5, 0}, {79, 0}, {80, 8}, {119, 11}, {120, 12}, {185, 12}};
  for (auto [score, level] : levels) EXPECT_EQ(score_level(score), level) << score;
}

struct PairCase {
  const char* position;  // dealer W unless the line says otherwise
  int razez_aruv;
  int roveruzu;
};

// Rows with equal answers are the shared rules; rows that differ are the two bidders' own.
constexpr PairCase kCases[] = {
    // 125 in spades opens 120 from every seat, the fourth included.
    {"W:J98.A.T7.AK/-/-/- - bid:0/p0/N", 17, 17},
    {"W:-/-/-/J98.A.T7.AK - bid:0/p3/W", 17, 17},
    // 60 in spades: no level, no two aces.
    {"W:J87.KQ.98.7/-/-/- - bid:0/p0/N", 0, 0},
    // 110 in spades: both bid it from the second seat, only razez_aruv from the fourth.
    {"W:-/J987.A.87.8/-/- - bid:0/p1/E", 13, 13},
    {"W:-/-/-/J987.A.87.8 - bid:0/p3/W", 13, 0},
    // 90 in spades: the fourth seat needs 100 even for razez_aruv.
    {"W:-/J98.A.87.87/-/- - bid:0/p1/E", 5, 5},
    {"W:-/-/-/J98.A.87.87 - bid:0/p3/W", 0, 0},
    // Spades and hearts tie at 90; the first, spades, is kept and has neither J nor 9. With
    // all four aces roveruzu names the longest suit of all.
    {"W:AKQ.A9.A8.A/-/-/- - bid:0/p0/N", 0, 1},
    // 85 with the J: razez_aruv opens 80; roveruzu's 80 rules want two aces.
    {"W:-/J87.T8.A.87/-/- - bid:0/p1/E", 1, 0},
    // 130 without J or 9 never opens for razez_aruv; roveruzu has only aced suits and a void,
    // so it names the longest of all four.
    {"W:AKQT87.A.A./-/-/- - bid:0/p0/N", 0, 1},
    // 70 from the third seat: roveruzu's 80 on the 9 x x with a side ace.
    {"W:-/-/987.A8.87.7/- - bid:0/p2/S", 0, 1},
    // Two aces, first seat: the longest suit without its ace, clubs over spades by trump_score.
    {"W:87.A8.A8.K7/-/-/- - bid:0/p0/N", 0, 4},
    // The partner's 80 from the first seat: razez_aruv raises by score_support, roveruzu by its
    // own rule, which values the hand lower in spades and higher in a suit of its own.
    {"W:-/-/J8.A87.87.8/- - bid:80sN/p1/c0/S", 13, 9},
    {"W:-/-/7.J987.A.87/- - bid:80sN/p1/c0/S", 5, 18},
    // Void in the partner's hearts: score_support's own suit needs a level above 80.
    {"W:-/-/J98..KQ87.8/- - bid:80hN/p1/c0/S", 0, 17},
    {"W:-/-/J987..KQ8.8/- - bid:80hN/p1/c0/S", 9, 17},
    // A void costs score_support 10; roveruzu's raise counts the side aces as tricks.
    {"W:-/-/A87..A87.87/- - bid:80hN/p1/c0/S", 6, 6},
    // A bare nine is no trick; roveruzu's own suit counts at most two side aces against it.
    {"W:-/-/9.A87.A87.8/- - bid:80sN/p1/c0/S", 9, 5},
    {"W:-/-/A.J87.A8.A8/- - bid:80sN/p1/c0/S", 9, 18},
    // From the second seat roveruzu counts 40 instead of 50.
    {"W:-/-/-/J8.A87.87.8 - bid:80sE/p1/c0/W", 13, 5},
    // From the third seat both use score_support.
    {"W:J8.A87.87.8/-/-/- - bid:80sS/p1/c0/N", 13, 13},
    // Over the opponents: the overcall at its level, nothing over 120 but the coinche patterns.
    {"W:-/-/J98.A.T7.AK/- - bid:80hE/p0/c0/S", 17, 17},
    {"W:-/-/J98.A.T7.AK/- - bid:120hE/p0/c0/S", 0, 0},
    // Passes since the opponents' bid add 10 to the overcall.
    {"W:-/-/-/J987.87.K8. - bid:80hN/p2/c0/W", 9, 9},
    {"W:-/-/8.J9.KQ87.8/- - bid:120hE/p0/c0/S", 41, 41},
    {"W:-/-/J98.A.T7.AK/- - bid:80hE/p0/c1/S", 0, 0},
};

TEST(RazezRoveruzu, WorkedHandsAndDifferences) {
  for (const PairCase& c : kCases) {
    const GameState s = cfn_position(c.position);
    EXPECT_EQ(razez_aruv_bid(s), c.razez_aruv) << c.position;
    EXPECT_EQ(roveruzu_bid(s), c.roveruzu) << c.position;
  }
}

}  // namespace
}  // namespace mirtal
