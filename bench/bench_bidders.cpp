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
#include "engine/bidding.h"
#include "engine/deal.h"
#include "engine/rng.h"

using namespace mirtal;

namespace {

Rng seeded(uint8_t first_byte) {
  uint8_t seed[32] = {first_byte};
  return Rng(seed);
}

// Half the turns pass, so that auctions stay in the range where the rules have work to do.
std::vector<GameState> random_auction_positions(size_t deals) {
  Rng rng = seeded(9);
  std::vector<GameState> result;
  for (size_t i = 0; i < deals; ++i) {
    GameState state = random_deal(rng);
    while (state.phase == kBidding) {
      result.push_back(state);
      apply_bid(state, rng.below(2) ? kPass : random_member(rng, legal_bids(state)));
    }
  }
  return result;
}

std::vector<GameState> auction_situations(int deals) {
  Rng rng = seeded(77);
  std::vector<GameState> situations;
  for (int deal = 0; deal < deals; ++deal) {
    const GameState fresh = random_deal(rng);
    for (int seat = 0; seat < 4; ++seat) {
      GameState s = fresh;
      s.current_player = static_cast<uint8_t>(seat);
      for (int passes = 0; passes < 4; ++passes) {
        s.pass_count = static_cast<uint8_t>(passes);
        s.dealer = static_cast<uint8_t>((seat + 3 - passes) & 3);
        situations.push_back(s);
      }
      s.dealer = fresh.dealer;
      s.pass_count = 0;
      for (int bidder : {partner_of(seat), next_seat(seat)})
        for (int value = 8; value <= 13; ++value)
          for (int suit = 0; suit < 4; ++suit) {
            s.bid_player = static_cast<uint8_t>(bidder);
            s.bid_value = static_cast<uint8_t>(value);
            s.bid_suit = static_cast<uint8_t>(suit);
            situations.push_back(s);
          }
    }
  }
  return situations;
}

using Bidder = int (*)(const GameState&);
constexpr std::pair<const char*, Bidder> kBidders[] = {
    {"improved_v2", default_bid},   {"improved_v1", improved_bid}, {"vilo", vilo_bid},
    {"razez_aruv", razez_aruv_bid}, {"roveruzu", roveruzu_bid},    {"maxi", maxi_bid}};

void measure(const char* set_name, const std::vector<GameState>& positions) {
  constexpr int kRepeats = 10;
  std::printf("%s: %zu positions\n", set_name, positions.size());
  for (const auto& [name, bid] : kBidders) {
    uint64_t answers = 0;  // folds every answer in, so no call is optimised away
    const auto start = std::chrono::steady_clock::now();
    for (int repeat = 0; repeat < kRepeats; ++repeat)
      for (const GameState& s : positions) answers = answers * 1000003 + static_cast<uint64_t>(bid(s));
    const std::chrono::duration<double, std::nano> ns = std::chrono::steady_clock::now() - start;
    std::printf("  %-12s ns per call: %6.1f  signature %llu\n", name,
                ns.count() / (static_cast<double>(positions.size()) * kRepeats),
                static_cast<unsigned long long>(answers));
  }
}

}  // namespace

int main() {
  measure("random auctions", random_auction_positions(20000));
  measure("auction situations", auction_situations(5000));
}
