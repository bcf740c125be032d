// The card player's Q-network: three hidden blocks and one Q-value per card, read from a weight
// file whose input size (and head) the file size tells.
#pragma once

#include <string>

#include "engine/history.h"
#include "engine/play_observation.h"
#include "engine/state.h"
#include "nn/dense.h"
#include "nn/network_loader.h"
#include "play/dmc_obs.h"

namespace mirtal {

constexpr int kDmcDefaultHidden = 1024;
// Inputs this player can build: the canonical-suit observation (411) or the leading floats of
// the play observation (up to 415).
constexpr int kDmcLargestInput = 415;

struct DmcNet {
  DenseNet net;
};

// Three blocks, 32 Q-values, a plain head when only it fits, a dueling head when only it fits;
// when both do (possible only for H = 1), the one with a known input size (372, 415 or 444), the
// plain head first and when neither is known. Refused when its input is not one this player
// builds.
extern const NetworkKind kDmcNetwork;

// Reads the file when its size has a layout, then builds the network. `hidden` is
// 1..kMaxHiddenSize.
Outcome<DmcNet> load_dmc_net(const std::string& path, int hidden);

// What the card player's choice needs besides the network's outputs: the legal cards in the
// network's codes, and for the canonical input the suit slots that map codes back to cards.
struct DmcInput {
  CardSet legal;
  SuitSlots slots;
  bool in_slots;
};

// Writes the network's input for the seat to act (phase Playing): its first input_size floats.
DmcInput dmc_input(const DmcNet& net, const GameState& state, const DealHistory& history,
                   float input[kPlayObservationSize]);

// The choice from the network's Q-values for that input, as dmc_choose gives it.
ScoredActions dmc_scored(const float* q_values, const DmcInput& input);

// The legal card with the highest Q-value for the seat to act (phase Playing), and every legal
// card's value in the order of the network's card codes (slot order for the canonical input).
ScoredActions dmc_choose(DmcNet& net, const GameState& state, const DealHistory& history);

}  // namespace mirtal
