// The notation: writing, reading back, and the rebuilt play history.
#include "engine/cfn.h"

#include "engine/scoring.h"
#include "test_support.h"

namespace mirtal {
namespace {

TEST(Cfn, WritesFreshAndVoidDeals) {
  CardSet suits[4] = {suit_mask(0), suit_mask(1), suit_mask(2), suit_mask(3)};
  GameState s = deal_from_hands(suits, 0);
  // Ranks from the ace down in the order A T K Q J 9 8 7.
  EXPECT_EQ(to_cfn(s), "N:ATKQJ987.../.ATKQJ987../..ATKQJ987./...ATKQJ987 - bid:0/p0/E");
  apply_bid(s, bid_code(9, 1));
  EXPECT_EQ(to_cfn(s).substr(to_cfn(s).rfind(' ') + 1), "bid:90hE/p0/c0/S");
  GameState void_deal = deal_from_hands(suits, 3);
  for (int i = 0; i < 4; ++i) apply_bid(void_deal, kPass);
  const std::string line = to_cfn(void_deal);
  EXPECT_EQ(line.substr(line.size() - 4), " - 0");
  const GameState back = test::cfn_position(line);
  EXPECT_EQ(back.phase, kDone);
  EXPECT_EQ(back.pass_count, 0);
  EXPECT_EQ(back.current_player, 0);
}

// What the notation carries must come back unchanged.
void expect_same_position(const GameState& a, const GameState& b) {
  for (int seat = 0; seat < 4; ++seat) EXPECT_EQ(a.hands[seat], b.hands[seat]);
  EXPECT_EQ(0, std::memcmp(a.trick, b.trick, 4));
  EXPECT_EQ(a.trick_leader, b.trick_leader);
  EXPECT_EQ(a.trick_count, b.trick_count);
  EXPECT_EQ(0, std::memcmp(&a.contract, &b.contract, 4));
  EXPECT_EQ(0, std::memcmp(a.points, b.points, 2));
  EXPECT_EQ(0, std::memcmp(a.tricks_won, b.tricks_won, 2));
  EXPECT_EQ(0, std::memcmp(a.voids, b.voids, 4));
  EXPECT_EQ(0, std::memcmp(a.belote, b.belote, 2));
  EXPECT_EQ(0, std::memcmp(a.trick_history, b.trick_history, 32));
  EXPECT_EQ(a.current_player, b.current_player);
  EXPECT_EQ(a.phase, b.phase);
  EXPECT_EQ(a.played, b.played);
}

TEST(Cfn, RoundTripsEveryPositionOfRandomDeals) {
  Rng rng = test::seeded_rng(7);
  for (int deal = 0; deal < 300; ++deal) {
    GameState s = random_deal(rng);
    DealHistory history;
    for (;;) {
      const std::string line = to_cfn(s);
      const CfnReading back = from_cfn(line);
      ASSERT_EQ(back.error, "") << line;
      EXPECT_EQ(to_cfn(back.state), line);
      if (s.phase != kBidding) {
        expect_same_position(s, back.state);
        EXPECT_EQ(back.history.plays, history.plays) << line;
        for (int seat = 0; seat < 4; ++seat)
          EXPECT_EQ(back.history.played_by_seat[seat], history.played_by_seat[seat]);
      }
      if (s.phase == kDone) break;
      step_recorded(s, history, random_member(rng, legal_action_set(s)));
    }
  }
}

TEST(Cfn, ReadsContractsAndAuctions) {
  const GameState coinched = test::cfn_position("W:-/-/-/- - 80sNSx");
  EXPECT_EQ(coinched.contract.coinche, 1);
  EXPECT_EQ(coinched.phase, kPlaying);
  EXPECT_EQ(coinched.current_player, 0);  // after the dealer
  EXPECT_EQ(test::cfn_position("N:-/-/-/- - 250cEW").contract.value, kCapotValue);
  EXPECT_EQ(test::cfn_position("N:-/-/-/- - +0110dEWxx").contract.value, 11);
  const GameState auction = test::cfn_position("N:-/-/-/- - bid:90hE/p1/c1/W");
  EXPECT_EQ(auction.bid_value, 9);
  EXPECT_EQ(auction.bid_suit, 1);
  EXPECT_EQ(auction.bid_player, 1);
  EXPECT_EQ(auction.pass_count, 1);
  EXPECT_EQ(auction.bid_coinche, 1);
  EXPECT_EQ(auction.current_player, 3);
  // Three fields, or five and more: no coinche level, the third field is the seat.
  EXPECT_EQ(test::cfn_position("N:-/-/-/- - bid:0/p2/S").current_player, 2);
  EXPECT_EQ(test::cfn_position("N:-/-/-/- - bid:100sN/p0/E/x/y").current_player, 1);
}

}  // namespace
}  // namespace mirtal
