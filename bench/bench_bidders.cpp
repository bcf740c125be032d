// Cost of one call of each rule-based bidder, and a signature of its answers, over two fixed
// sets of positions: those met while random deals are bid at random, and every auction
// situation of seeded deals (for each seat, the opening after 0 to 3 passes, and a partner's
// or an opponent's bid of 80 to 130 in each suit).
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "bid/eval/improved.h"
#include "bid/eval/razez_aruv.h"
#include "bid/eval/roveruzu.h"
#include "bid/eval/vilo.h"
#include "bid/maxi.h"
#include "signatures.h"

using namespace mirtal;

namespace {

volatile uint64_t sink;

constexpr std::pair<const char*, Bidder> kBidders[] = {
    {"improved_v2", default_bid},   {"improved_v1", improved_v1_bid}, {"vilo", vilo_bid},
    {"razez_aruv", razez_aruv_bid}, {"roveruzu", roveruzu_bid},       {"maxi", maxi_bid}};

void measure(const char* set_name, const std::vector<GameState>& positions) {
  constexpr int kRepeats = 10;
  std::printf("%s: %zu positions\n", set_name, positions.size());
  for (const auto& [name, bid] : kBidders) {
    const auto start = std::chrono::steady_clock::now();
    sink = bidder_signature(bid, positions, kRepeats);  // each call's answer is used
    const std::chrono::duration<double, std::nano> ns = std::chrono::steady_clock::now() - start;
    std::printf("  %-12s ns per call: %6.1f  signature %llu\n", name,
                ns.count() / (static_cast<double>(positions.size()) * kRepeats),
                static_cast<unsigned long long>(bidder_signature(bid, positions)));
  }
}

}  // namespace

int main() {
  measure("random auctions", random_auction_positions(kRandomAuctionDeals));
  measure("auction situations", auction_situations(kAuctionSituationDeals));
}
