// Cost of one call of the pattern bidders (vilo, razez_aruv, roveruzu, maxi) and a signature of
// their answers, over every auction situation of fixed seeded deals: for each seat, the opening
// after 0 to 3 passes, and a partner's or an opponent's bid of 80 to 130 in each suit.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "bid/eval/razez_aruv.h"
#include "bid/eval/roveruzu.h"
#include "bid/eval/vilo.h"
#include "bid/maxi.h"
#include "engine/rng.h"
#include "search/rollout.h"

using namespace mirtal;

namespace {

std::vector<GameState> auction_situations(int deals) {
  uint8_t seed[32] = {};
  seed[0] = 77;
  Rng rng(seed);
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
constexpr std::pair<const char*, Bidder> kPatternBidders[] = {
    {"vilo", vilo_bid}, {"razez_aruv", razez_aruv_bid}, {"roveruzu", roveruzu_bid}, {"maxi", maxi_bid}};

}  // namespace

int main() {
  const std::vector<GameState> situations = auction_situations(5000);
  constexpr int kRepeats = 10;
  std::printf("auction situations: %zu\n", situations.size());
  for (const auto& [name, bid] : kPatternBidders) {
    uint64_t answers = 0;  // folds every answer in, so no call is optimised away
    const auto start = std::chrono::steady_clock::now();
    for (int repeat = 0; repeat < kRepeats; ++repeat)
      for (const GameState& s : situations) answers = answers * 1000003 + static_cast<uint64_t>(bid(s));
    const std::chrono::duration<double, std::nano> ns = std::chrono::steady_clock::now() - start;
    std::printf("%s ns per call: %.1f\n", name, ns.count() / (static_cast<double>(situations.size()) * kRepeats));
    std::printf("%s answer signature: %llu\n", name, static_cast<unsigned long long>(answers));
  }
}
