// The bid network: 2 to 4 hidden blocks and a Q-value per bidding action, read from a weight file
// whose depth, head and input size the file size tells for a given hidden width.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/history.h"
#include "engine/state.h"
#include "nn/dense.h"

namespace mirtal {

// Widths tried, in this order, when the caller gives none.
inline constexpr int kBidHiddenSizes[3] = {256, 512, 1024};

struct BidNet {
  DenseNet net;
};

struct BidShape {
  int layers;
  bool dueling;
  int input_size;
};

// Among the layouts of 2..4 blocks and either head whose input size is 1..500, those with a known
// size (108, 110, 113, 117) if any, then the most blocks, a dueling head before a plain one.
std::optional<BidShape> infer_bid_arch(uint64_t floats, int hidden);

// Checks the float count of the shape and slices the network.
Loaded<BidNet> build_bid_net(const std::vector<float>& floats, int hidden, BidShape shape);

// The network of `floats` for one hidden width: inferred, refused when it reads an input the bid
// observation does not come in, else built.
Loaded<BidNet> bid_net_of_floats(const std::vector<float>& floats, int hidden);

// Reads the file once; with no width given (0) tries each of kBidHiddenSizes and keeps the first
// that loads, reporting the first width's failure when none does. A width is 1..kMaxHiddenSize.
Loaded<BidNet> load_bid_net(const std::string& path, int hidden);

// Q-values of the legal bids for the seat to act and the best one.
ScoredActions bid_net_forward(BidNet& net, const float* observation, uint64_t legal);

}  // namespace mirtal
