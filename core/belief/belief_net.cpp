#include "belief/belief_net.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

#include "belief/belief_obs.h"

namespace mirtal {

namespace {

constexpr LayoutChoice kBeliefLayouts[] = {{2, 32 * 3, false}, {2, 32 * 4, false}};
constexpr int kBeliefWidths[] = {kBeliefHidden};

bool known_input(int d) { return d == 108 || d == 304 || d == 330 || d == 380; }
bool can_feed(int d) { return d <= kBeliefObservationSize || d == kMaskedBeliefObservationSize; }

std::string describe(const DenseShape& s) {
  return "obs_dim=" + std::to_string(s.input_size) + ", hidden=" + std::to_string(s.hidden_size) +
         ", num_classes=" + std::to_string(s.outputs / 32);
}

CardSet known_cards(const GameState& s, int observer) {
  CardSet known = s.played | s.hands[observer];
  for (uint8_t card : s.trick)
    if (card != kNoCard) known |= card_bit(card);
  return known;
}

}  // namespace

const NetworkKind kBeliefNetwork = {kBeliefLayouts,
                                    INT32_MAX,
                                    known_input,
                                    can_feed,
                                    "cannot infer obs_dim",
                                    "(expected layout doesn't fit)",
                                    "1-330",
                                    describe};

BeliefNet belief_net(DenseNet net) {
  const int classes = net.shape().outputs / 32;
  return BeliefNet{std::move(net), classes};
}

Outcome<BeliefNet> load_belief_net_file(const std::string& path) {
  Outcome<DenseNet> net = load_network(kBeliefNetwork, path, kBeliefWidths);
  if (!net.value) return {std::nullopt, net.error};
  return {belief_net(std::move(*net.value)), ""};
}

void nn_card_probabilities(BeliefNet& net, const GameState& state, const DealHistory& history,
                           int observer, const CardBeliefs* beliefs, float out[4][32]) {
  alignas(kCacheLine) float input[kBeliefObservationSize];
  if (net.net.shape().input_size == kMaskedBeliefObservationSize)
    belief_observation_304(state, history, observer, beliefs, input);
  else
    belief_observation_330(state, history, observer, input);
  const float* logits = net.net.forward(input);

  std::memset(out, 0, sizeof(float) * 4 * 32);
  const int k = net.classes;
  const int first_class = k - 3;  // the dropped class comes first
  const CardSet unknown = ~known_cards(state, observer);
  for (CardSet left = unknown; left; left &= left - 1) {
    const int card = lowest_card(left);
    const float* l = logits + card * k;
    float top = -std::numeric_limits<float>::infinity();
    bool finite = true;
    for (int c = 0; c < k; ++c) {
      top = l[c] > top ? l[c] : top;
      finite = finite && std::isfinite(l[c]);
    }
    // Logits that overflowed in the pass say nothing about the card: equal shares.
    float e[4], sum = 0.0f;
    for (int c = 0; c < k; ++c) {
      e[c] = finite ? std::exp(l[c] - top) : 1.0f;
      sum += e[c];
    }
    for (int i = 1; i < 4; ++i) out[(observer + i) & 3][card] = e[first_class + i - 1] / sum;
    if (k == 3) continue;
    float kept = 0.0f;
    for (int seat = 0; seat < 4; ++seat) kept += out[seat][card];
    if (kept > 0.0f)
      for (int seat = 0; seat < 4; ++seat) out[seat][card] /= kept;
  }
}

bool belief_weights(BeliefNet* net, const CardBeliefs* beliefs, const GameState& state,
                    const DealHistory& history, int observer, bool use_network, float out[4][32]) {
  if (use_network && net) {
    nn_card_probabilities(*net, state, history, observer, beliefs, out);
    if (!beliefs) return true;
    for (CardSet left = ~known_cards(state, observer); left; left &= left - 1) {
      const int card = lowest_card(left);
      for (int seat = 0; seat < 4; ++seat)
        if (beliefs->weights[seat][card] == 0.0f) out[seat][card] = 0.0f;
    }
    normalise_card_columns(out);
    return true;
  }
  if (!beliefs) return false;
  std::memcpy(out, normalised_card_beliefs(*beliefs).weights, sizeof beliefs->weights);
  return true;
}

}  // namespace mirtal
