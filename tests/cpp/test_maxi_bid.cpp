#include "bid/maxi.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace mirtal {
namespace {

using test::cfn_position;

struct BidCase {
  const char* position;  // dealer W unless the line says otherwise; only the seat to act matters
  int expected;
};

constexpr BidCase kCases[] = {
    // Openings: no side loser with J 9 is 130; two losers 120, raised by K Q.
    {"W:AJT97.A.A8./-/-/- - bid:0/p0/N", 21},
    {"W:87.KQJ9.87./-/-/- - bid:0/p0/N", 22},
    // A ten keeps three small cards of a side suit to one loser.
    {"W:J987.T87.A./-/-/- - bid:0/p0/N", 21},
    // Five trumps and a side ace are 100; K Q raise it, unless a nine stands without the J.
    {"W:A8.AKQT7.7./-/-/- - bid:0/p0/N", 14},
    {"W:A8.AKQ97.7./-/-/- - bid:0/p0/N", 10},
    // J A x without a side ace: only from the third and fourth seats.
    {"W:AJ7.K87.Q8./-/-/- - bid:0/p0/N", 0},
    {"W:-/AJ7.K87.Q8./-/- - bid:0/p1/E", 0},
    {"W:-/-/AJ7.K87.Q8./- - bid:0/p2/S", 1},
    {"W:-/-/-/AJ7.K87.Q8. - bid:0/p3/W", 1},
    // Equal levels: the higher trump_score, then the lower suit.
    {"W:AJ7.AJ8.87./-/-/- - bid:0/p0/N", 1},
    {"W:AJ7.AJT.87./-/-/- - bid:0/p0/N", 2},
    // Overcalls: level 9 in spades covers a 90 but not a 100.
    {"W:-/-/J97.87.Q87./- - bid:90hE/p0/c0/S", 9},
    {"W:-/-/J97.87.Q87./- - bid:100hE/p0/c0/S", 0},
    // The best suit may be the opponents' own.
    {"W:-/-/KQ87.AJ87../- - bid:80hE/p0/c0/S", 6},
    // K Q jump two levels over the best level when the simple overcall falls short.
    {"W:-/-/KQJ7.87.87./- - bid:90hE/p0/c0/S", 9},
    {"W:-/-/KQJ7.87.87./- - bid:80hE/p0/c0/S", 5},
    // Coinche on their J 9; over 130 nothing else is possible.
    {"W:-/-/8.J9.KQ87.8/- - bid:80hE/p0/c0/S", 41},
    {"W:-/-/AJT97.A.A8./- - bid:130hE/p0/c0/S", 0},
    {"W:-/-/KQJ9.A.A8.8/- - bid:130hE/p0/c0/S", 0},
    // Four trumps and a side ace coinche at any level (unlike the pattern bidders' 100 limit).
    {"W:-/-/A87.KQ87.8.7/- - bid:110hE/p0/c0/S", 41},
    // The partner's 80 spades: raise points by J, nine, side aces and length.
    {"W:-/-/J7.A87.87.8/- - bid:80sN/p1/c0/S", 13},
    {"W:-/-/J87.A87.87./- - bid:80sN/p1/c0/S", 17},
    {"W:-/-/J.A87.87.87/- - bid:80sN/p1/c0/S", 5},
    {"W:-/-/KQ87.A87.8./- - bid:80sN/p1/c0/S", 13},
    {"W:-/-/KT87.A87.8./- - bid:80sN/p1/c0/S", 9},
    // Void in spades: an own suit at 90 is named, one at 80 is not.
    {"W:-/-/.J98.K87.Q8/- - bid:80sN/p1/c0/S", 6},
    {"W:-/-/.KQJ.987.Q8/- - bid:80sN/p1/c0/S", 0},
    // The partner's 90: four plain trumps are worth one level only.
    {"W:-/-/QT87.A8.A7./- - bid:90sN/p1/c0/S", 9},
    // The partner's 100: side aces, and side ace-tens beside a trump honour.
    {"W:-/-/J.AT8.A8.87/- - bid:100sN/p1/c0/S", 21},
    {"W:-/-/J.AT8.A8.87/- - bid:130sN/p1/c0/S", 0},
    // Its own bid on top, and any coinche.
    {"W:-/-/AJT97.A.A8./- - bid:80sS/p2/c0/S", 0},
    {"W:-/-/AJT97.A.A8./- - bid:80sN/p0/c1/S", 0},
};

TEST(MaxiBid, WorkedHands) {
  for (const BidCase& c : kCases)
    EXPECT_EQ(maxi_bid(cfn_position(c.position)), c.expected) << c.position;
}

}  // namespace
}  // namespace mirtal
