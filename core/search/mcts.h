// Monte Carlo tree search over one deal with all four hands known: upper-confidence
// selection, heuristic play-outs, and both teams' scores backed up (not zero-sum).
#pragma once

#include <cstdint>
#include <vector>

#include "base/interrupt.h"
#include "engine/state.h"

namespace mirtal {

constexpr uint32_t kNoChild = 0xFFFFFFFF;

struct MctsNode {
  float reward_ns;  // summed NS rewards of the simulations through the node
  float reward_ew;
  uint32_t visits;
  uint32_t first_edge;
  uint8_t edge_count;
  uint8_t seat;  // seat to move in the node's position
  uint8_t terminal;
};

// The edges of a node are contiguous and in ascending card order.
struct MctsEdge {
  uint32_t child;  // kNoChild until expanded
  uint8_t action;
};

// Owned by the caller; every search empties it and keeps the room it has grown.
struct MctsTree {
  std::vector<MctsNode> nodes;  // root = node 0
  std::vector<MctsEdge> edges;
  std::vector<uint32_t> path;  // node indices of the current simulation, root first
};

MctsTree mcts_tree_new();

// The tree's cap: about 117 MB of nodes and edges (28 bytes per edge, a node per edge), which
// the oracle search reaches after about 1.4 s of budget (some 80 KB per millisecond). A full
// tree adds no node: simulations go on down its existing nodes and play out from its leaves.
constexpr uint32_t kMctsMaxEdges = uint32_t{1} << 22;

struct MctsParams {
  uint32_t iterations;
  float c;  // exploration constant
  uint32_t max_edges = kMctsMaxEdges;
};

struct MctsRootEdge {
  uint8_t action;
  uint32_t visits;  // 0 for an edge never expanded
};

struct MctsResult {
  MctsRootEdge edges[8];  // in edge order
  uint8_t edge_count;
  uint32_t root_visits;
  uint8_t best_action;  // most visits, earlier edge on ties; the first edge without visits
  bool interrupted;     // the check stopped the search: the statistics are partial
};

// `state` is in phase Playing; it is read only. Draws no random numbers. `interrupt` is
// polled every kSimulationsPerPoll simulations (well under a millisecond).
constexpr uint32_t kSimulationsPerPoll = 256;
MctsResult mcts_search(MctsTree& tree, const GameState& state, const MctsParams& params,
                       const InterruptCheck& interrupt = {});

constexpr uint32_t kOracleSimulationsPerMs = 700;
constexpr float kOracleExploration = 1.41421354f;  // nearest float to sqrt(2)

// The card chosen by a search of 700 simulations per millisecond of budget (the count
// wraps as an unsigned 32-bit product); no clock is read. kSearchInterrupted when the
// check stopped it.
constexpr int kSearchInterrupted = -1;
int oracle_mcts_action(MctsTree& tree, const GameState& state, uint32_t time_ms,
                       const InterruptCheck& interrupt = {});

}  // namespace mirtal
