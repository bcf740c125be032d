#include "search/mcts.h"

#include <array>
#include <cmath>

#include "engine/play.h"
#include "engine/scoring.h"
#include "play/heuristic_play.h"

namespace mirtal {

namespace {

constexpr float kRewardScale = 0.0005f;

// Natural logarithms of the visit counts met most often, computed once by the same
// single-precision function, so that the table and the direct call agree to the bit.
constexpr uint32_t kLogTableSize = 8192;

std::array<float, kLogTableSize> log_table() {
  std::array<float, kLogTableSize> table{};
  for (uint32_t n = 0; n < kLogTableSize; ++n) table[n] = std::log(static_cast<float>(n));
  return table;
}

const std::array<float, kLogTableSize> kLogOfVisits = log_table();

float log_of_visits(uint32_t visits) {
  return visits < kLogTableSize ? kLogOfVisits[visits] : std::log(static_cast<float>(visits));
}

// Node `index` for `state`, with one unexpanded edge per legal card unless the deal is
// over. The child of edge e is kept at node e + 1, created when first reached: the
// children of a node lie side by side, so choosing among them reads a few adjacent cache
// lines, and a child not yet created reads as one without visits.
void create_node(MctsTree& tree, uint32_t index, const GameState& state) {
  MctsNode node{};
  node.first_edge = static_cast<uint32_t>(tree.edges.size());
  node.seat = state.current_player;
  node.terminal = state.phase == kDone;
  if (!node.terminal) {
    const CardSet legal = legal_plays(state);
    node.edge_count = static_cast<uint8_t>(card_count(legal));
    for (CardSet rest = legal; rest; rest &= rest - 1)
      tree.edges.push_back(MctsEdge{kNoChild, static_cast<uint8_t>(lowest_card(rest))});
    tree.nodes.resize(tree.edges.size() + 1);
  }
  tree.nodes[index] = node;
}

constexpr int kLeaf = -1;

// Index among the node's edges: the first edge not yet tried, else the greatest upper
// confidence score for the node's team, the first one on equal scores. A full tree tries no
// new edge: the node is a leaf (kLeaf) unless one of its children was created.
int select_edge(const MctsTree& tree, const MctsNode& node, float c, bool full) {
  const MctsNode* children = &tree.nodes[node.first_edge + 1];
  // The chosen edge's card is read right after the choice, from another array.
  __builtin_prefetch(&tree.edges[node.first_edge]);
  const bool ew = team_of(node.seat) == 1;
  const float ln_n = log_of_visits(node.visits);
  float best_score = -INFINITY;
  int best = kLeaf;
  for (int i = 0; i < node.edge_count; ++i) {
    const MctsNode& child = children[i];
    // A child not yet created reads as one without visits (see create_node).
    if (child.visits == 0) {
      if (full) continue;
      return i;
    }
    const float n = static_cast<float>(child.visits);
    const float reward = ew ? child.reward_ew : child.reward_ns;
    const float score = std::sqrt(ln_n / n) * c + reward / n;
    if (score > best_score) {
      best_score = score;
      best = i;
    }
  }
  return best;
}

// One simulation: selection down to a new node, heuristic play-out, back-up of both rewards.
void simulate(MctsTree& tree, const GameState& state, float c, uint32_t max_edges) {
  GameState copy = state;
  tree.path.clear();
  tree.path.push_back(0);
  uint32_t current = 0;
  // A new node adds at most eight edges.
  const bool full = tree.edges.size() + 8 > max_edges;
  while (!tree.nodes[current].terminal && tree.nodes[current].edge_count) {
    const int index = select_edge(tree, tree.nodes[current], c, full);
    if (index == kLeaf) break;
    const uint32_t edge = tree.nodes[current].first_edge + static_cast<uint32_t>(index);
    play_card(copy, tree.edges[edge].action);
    const uint32_t child = edge + 1;
    tree.path.push_back(child);
    if (tree.edges[edge].child == kNoChild) {
      tree.edges[edge].child = child;
      create_node(tree, child, copy);
      break;
    }
    current = child;
  }

  while (copy.phase == kPlaying) play_card(copy, heuristic_play(copy));
  const auto score = deal_score(copy);
  const float reward_ns = kRewardScale * static_cast<float>(score[0]);
  const float reward_ew = kRewardScale * static_cast<float>(score[1]);
  for (const uint32_t index : tree.path) {
    MctsNode& node = tree.nodes[index];
    ++node.visits;
    node.reward_ns += reward_ns;
    node.reward_ew += reward_ew;
  }
}

}  // namespace

MctsTree mcts_tree_new() {
  MctsTree tree;
  tree.nodes.reserve(2048);
  tree.edges.reserve(16384);
  tree.path.reserve(64);
  return tree;
}

MctsResult mcts_search(MctsTree& tree, const GameState& state, const MctsParams& params,
                       const InterruptCheck& interrupt) {
  tree.nodes.clear();
  tree.edges.clear();
  tree.path.clear();
  tree.nodes.resize(1);
  create_node(tree, 0, state);
  MctsResult result{};
  for (uint32_t i = 0; i < params.iterations; ++i) {
    if (i % kSimulationsPerPoll == 0 && interrupt()) {
      result.interrupted = true;
      break;
    }
    simulate(tree, state, params.c, params.max_edges);
  }

  const MctsNode& root = tree.nodes[0];
  result.edge_count = root.edge_count;
  result.root_visits = root.visits;
  result.best_action = tree.edges[root.first_edge].action;
  uint32_t most = 0;
  for (int i = 0; i < root.edge_count; ++i) {
    const MctsEdge& edge = tree.edges[root.first_edge + i];
    const uint32_t visits = edge.child == kNoChild ? 0 : tree.nodes[edge.child].visits;
    result.edges[i] = MctsRootEdge{edge.action, visits};
    if (visits > most) {
      most = visits;
      result.best_action = edge.action;
    }
  }
  return result;
}

int oracle_mcts_action(MctsTree& tree, const GameState& state, uint32_t time_ms,
                       const InterruptCheck& interrupt) {
  const MctsParams params{time_ms * kOracleSimulationsPerMs, kOracleExploration};
  const MctsResult result = mcts_search(tree, state, params, interrupt);
  return result.interrupted ? kSearchInterrupted : result.best_action;
}

}  // namespace mirtal
