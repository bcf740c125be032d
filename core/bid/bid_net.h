// The bid network: 2 to 4 hidden blocks and a Q-value per bidding action, read from a weight file
// whose depth, head and input size the file size tells for a given hidden width.
#pragma once

#include <string>

#include "engine/history.h"
#include "engine/state.h"
#include "nn/dense.h"
#include "nn/network_loader.h"

namespace mirtal {

// Widths tried, in this order, when the caller gives none.
inline constexpr int kBidHiddenSizes[3] = {256, 512, 1024};

struct BidNet {
  DenseNet net;
};

// 2 to 4 blocks, either head, 43 Q-values: the layouts with a known input size (108, 110, 113,
// 117) first, then the most blocks, a dueling head before a plain one.
extern const NetworkKind kBidNetwork;

// Reads the file once, when its size has a layout; with no width given (0) tries each of
// kBidHiddenSizes and keeps the first whose layout is accepted, reporting the first width's
// failure when none is. A width is 1..kMaxHiddenSize.
Outcome<BidNet> load_bid_net(const std::string& path, int hidden);

// Q-values of the legal bids for the seat to act and the best one.
ScoredActions bid_net_forward(BidNet& net, const float* observation, uint64_t legal);

}  // namespace mirtal
