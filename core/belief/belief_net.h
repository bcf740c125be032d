// The belief network: for each card the observer cannot see, the probability that each other
// seat holds it; and the sampling table that combines it with the rule-based beliefs.
#pragma once

#include <string>

#include "belief/card_beliefs.h"
#include "engine/history.h"
#include "engine/state.h"
#include "nn/dense.h"
#include "nn/network_loader.h"

namespace mirtal {

constexpr int kBeliefHidden = 512;

// Two hidden blocks of 512 and K logits per card, card after card. With K = 3 the classes are
// the observer's next seat, partner and previous seat; with K = 4 a leading class is dropped.
struct BeliefNet {
  DenseNet net;
  int classes;
};

// Two blocks of 512, K = 3 then K = 4 classes: the first whose input size is known (108, 304, 330,
// 380), else the first that fits; refused when no belief observation provides its input (above
// 330 floats, other than 304).
extern const NetworkKind kBeliefNetwork;

// The network of these layers; its classes are its outputs per card.
BeliefNet belief_net(DenseNet net);

// Reads the file when its size has a layout, then builds the network.
Outcome<BeliefNet> load_belief_net_file(const std::string& path);

// P[seat][card]: 0 for the observer's row and for every card it knows (its hand, played, on the
// table); for the others the network's class probabilities, each column summing to 1 (equal
// shares for a card whose logits are not all finite, as when a pass overflows).
void nn_card_probabilities(BeliefNet& net, const GameState& state, const DealHistory& history,
                           int observer, const CardBeliefs* beliefs, float out[4][32]);

// The table an observer samples deals from: with the network (when `use_network` and one is
// given) its probabilities with the seats the beliefs rule out set to 0; else the beliefs' own
// weights; each column normalised over the seats. False when there is neither.
bool belief_weights(BeliefNet* net, const CardBeliefs* beliefs, const GameState& state,
                    const DealHistory& history, int observer, bool use_network, float out[4][32]);

}  // namespace mirtal
