// Legal bids, the bidding step and the end of the auction.
#include "engine/bidding.h"

#include "test_support.h"

namespace mirtal {
namespace {

GameState fresh_deal(int dealer = 0) {
  CardSet hands[4] = {0xFF, 0xFF00, 0xFF0000, 0xFF000000};
  return deal_from_hands(hands, dealer);
}

BidSet codes(int first, int last) {
  BidSet set = 0;
  for (int a = first; a <= last; ++a) set |= BidSet{1} << a;
  return set;
}

void bid_all(GameState& s, std::initializer_list<int> actions) {
  for (int a : actions) apply_bid(s, a);
}

TEST(LegalBids, RaisesAboveTheHighestBid) {
  EXPECT_EQ(legal_bids(fresh_deal()), codes(0, 40));
  const std::pair<int, int> first_legal[] = {{8, 5},   {9, 9},   {10, 13}, {11, 17}, {12, 21},
                                             {13, 25}, {14, 29}, {15, 33}, {16, 37}};
  for (auto [value, first] : first_legal) {
    GameState s = fresh_deal();
    s.bid_value = static_cast<uint8_t>(value), s.bid_player = 0, s.current_player = 2;
    EXPECT_EQ(legal_bids(s), BidSet{1} | codes(first, 40)) << value;
  }
  GameState capot = fresh_deal();
  bid_all(capot, {kFirstCapot + 1});  // seat 1 bids capot
  EXPECT_EQ(legal_bids(capot), BidSet{1} | BidSet{1} << kCoinche);
  apply_bid(capot, kPass);
  EXPECT_EQ(legal_bids(capot), BidSet{1});  // the bidder's partner
}

TEST(LegalBids, CoincheAndSurcoinche) {
  GameState s = fresh_deal();
  bid_all(s, {bid_code(8, 2)});  // seat 1: 80 diamonds
  EXPECT_TRUE(legal_bids(s) >> kCoinche & 1);
  bid_all(s, {kCoinche});  // seat 2 coinches
  EXPECT_EQ(legal_bids(s), BidSet{1} | BidSet{1} << kSurcoinche);  // seat 3, bidder's partner
  apply_bid(s, kPass);
  EXPECT_EQ(legal_bids(s), BidSet{1});  // seat 0, the coincher's partner
}

TEST(BiddingStep, EndsOfTheAuction) {
  GameState all_pass = fresh_deal(0);
  bid_all(all_pass, {0, 0, 0, 0});
  EXPECT_EQ(all_pass.phase, kDone);
  EXPECT_EQ(all_pass.contract.value, 0);
  EXPECT_EQ(all_pass.pass_count, 4);
  EXPECT_EQ(all_pass.current_player, 0);  // the dealer passed last; not advanced

  GameState plain = fresh_deal(2);  // seat 3 opens
  bid_all(plain, {0, bid_code(8, 1), 0, 0, 0});  // seat 0 bids 80 hearts
  EXPECT_EQ(plain.phase, kPlaying);
  EXPECT_EQ(plain.contract.trump, 1);
  EXPECT_EQ(plain.contract.value, 8);
  EXPECT_EQ(plain.contract.team, 0);
  EXPECT_EQ(plain.current_player, 3);  // the seat after the dealer leads, not the bidder
  EXPECT_EQ(plain.trick_leader, 3);

  GameState coinched = fresh_deal();
  bid_all(coinched, {bid_code(10, 3), kCoinche, 0, 0, 0});
  EXPECT_EQ(coinched.phase, kPlaying);
  EXPECT_EQ(coinched.contract.coinche, 1);
  EXPECT_EQ(coinched.contract.value, 10);

  GameState surcoinched = fresh_deal();
  bid_all(surcoinched, {bid_code(8, 0), kCoinche, kPass, kSurcoinche});
  EXPECT_EQ(surcoinched.phase, kPlaying);
  EXPECT_EQ(surcoinched.contract.coinche, 2);
  EXPECT_EQ(surcoinched.contract.team, 1);

  GameState capot = fresh_deal();
  bid_all(capot, {bid_code(16, 0), kFirstCapot + 2, 0, 0, 0});
  EXPECT_EQ(capot.contract.value, kCapotValue);
  EXPECT_EQ(capot.contract.trump, 2);
  EXPECT_EQ(capot.bid_player, 2);
}

// Number of auctions of exactly `depth` actions from a state (ended auctions count as leaves).
uint64_t auction_perft(const GameState& s, int depth) {
  if (depth == 0 || s.phase != kBidding) return 1;
  uint64_t count = 0;
  for (BidSet legal = legal_bids(s); legal; legal &= legal - 1) {
    GameState child = s;
    apply_bid(child, std::countr_zero(legal));
    count += auction_perft(child, depth - 1);
  }
  return count;
}

TEST(Perft, AuctionCounts) {
  const GameState s = fresh_deal();
  EXPECT_EQ(auction_perft(s, 1), 41u);
  EXPECT_EQ(auction_perft(s, 2), 841u);
  EXPECT_EQ(auction_perft(s, 3), 10801u);
}

}  // namespace
}  // namespace mirtal
