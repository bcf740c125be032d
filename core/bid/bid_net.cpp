#include "bid/bid_net.h"

#include <utility>

#include "bid/bid_obs.h"
#include "engine/bidding.h"

namespace mirtal {

namespace {

constexpr LayoutChoice kBidLayouts[] = {{4, kNumBidActions, true}, {4, kNumBidActions, false},
                                        {3, kNumBidActions, true}, {3, kNumBidActions, false},
                                        {2, kNumBidActions, true}, {2, kNumBidActions, false}};

std::string describe(const DenseShape& s) {
  return "obs_dim=" + std::to_string(s.input_size) + ", hidden=" + std::to_string(s.hidden_size) +
         ", layers=" + std::to_string(s.hidden_layers) +
         ", dueling=" + (s.dueling ? "true" : "false");
}

}  // namespace

const NetworkKind kBidNetwork = {kBidLayouts,
                                 500,
                                 is_bid_observation_size,
                                 is_bid_observation_size,
                                 "cannot infer architecture",
                                 "(tried 2-4 layers, standard+dueling)",
                                 "108, 110, 113, 117",
                                 describe};

Outcome<BidNet> load_bid_net(const std::string& path, int hidden) {
  const int given[] = {hidden};
  Outcome<DenseNet> net =
      load_network(kBidNetwork, path, hidden ? std::span<const int>(given) : kBidHiddenSizes);
  if (!net.value) return {std::nullopt, net.error};
  return {BidNet{std::move(*net.value)}, ""};
}

ScoredActions bid_net_forward(BidNet& net, const float* observation, uint64_t legal) {
  return select_best_action(net.net.forward(observation), kNumBidActions, legal);
}

}  // namespace mirtal
