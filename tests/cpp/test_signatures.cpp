// The benchmarks' signatures, pinned: each moves only when what the engine, the solver, the tree
// search or a bidder does changes. Say why in the commit that pins a new value.
#include <gtest/gtest.h>

#include "bid/eval/improved.h"
#include "bid/eval/razez_aruv.h"
#include "bid/eval/roveruzu.h"
#include "bid/eval/vilo.h"
#include "bid/maxi.h"
#include "signatures.h"

namespace mirtal {
namespace {

TEST(BenchmarkSignatures, Engine) {
  const EngineSignature signature = engine_signature();
  EXPECT_EQ(signature.actions, 765714u);
  EXPECT_EQ(signature.score_sum, 14258600u);
}

TEST(BenchmarkSignatures, Solver) { EXPECT_EQ(solver_signature(), 904984u); }

TEST(BenchmarkSignatures, OracleTreeSearch) { EXPECT_EQ(mcts_signature(), 8907475617488893215u); }

TEST(BenchmarkSignatures, Bidders) {
  const std::vector<GameState> random_auctions = random_auction_positions(kRandomAuctionDeals);
  const std::vector<GameState> situations = auction_situations(kAuctionSituationDeals);
  const struct {
    Bidder bidder;
    uint64_t random_auctions, situations;
  } pinned[] = {{default_bid, 17057121306166407325u, 12386929699883290818u},
                {improved_v1_bid, 7667584358024462239u, 2024955958320352744u},
                {vilo_bid, 57227153309626404u, 14974319073545571414u},
                {razez_aruv_bid, 4189348612733043423u, 9852224109219606436u},
                {roveruzu_bid, 5460750183005733857u, 17499728374382691807u},
                {maxi_bid, 10162248517034427330u, 14071588785613174982u}};
  for (const auto& [bidder, on_random_auctions, on_situations] : pinned) {
    EXPECT_EQ(bidder_signature(bidder, random_auctions), on_random_auctions);
    EXPECT_EQ(bidder_signature(bidder, situations), on_situations);
  }
}

}  // namespace
}  // namespace mirtal
