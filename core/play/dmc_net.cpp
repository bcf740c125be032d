#include "play/dmc_net.h"

#include <cstdint>
#include <utility>

#include "engine/play.h"
#include "engine/play_observation.h"
#include "play/dmc_obs.h"

namespace mirtal {

namespace {

constexpr int kCards = 32;
constexpr LayoutChoice kDmcLayouts[] = {{3, kCards, false}, {3, kCards, true}};

bool known_input(int d) { return d == 372 || d == 415 || d == 444; }
bool can_feed(int d) { return d <= kDmcLargestInput; }

std::string describe(const DenseShape& s) {
  return "hidden=" + std::to_string(s.hidden_size) + ", dueling=" + (s.dueling ? "true" : "false");
}

}  // namespace

const NetworkKind kDmcNetwork = {kDmcLayouts,
                                 INT32_MAX,
                                 known_input,
                                 can_feed,
                                 "cannot infer obs_dim",
                                 "(neither standard nor dueling layout fits)",
                                 "1-415",
                                 describe};

Outcome<DmcNet> load_dmc_net(const std::string& path, int hidden) {
  const int widths[] = {hidden};
  Outcome<DenseNet> net = load_network(kDmcNetwork, path, widths);
  if (!net.value) return {std::nullopt, net.error};
  return {DmcNet{std::move(*net.value)}, ""};
}

DmcInput dmc_input(const DmcNet& net, const GameState& state, const DealHistory& history,
                   float input[kPlayObservationSize]) {
  const CardSet legal = legal_plays(state);
  if (net.net.shape().input_size != kDmcObservationSize) {
    encode_play_observation(state, history, input);
    return {legal, {}, false};
  }
  const SuitSlots slots = dmc_observation(state, history, input);
  return {cards_in_slots(legal, slots), slots, true};
}

ScoredActions dmc_scored(const float* q_values, const DmcInput& input) {
  ScoredActions scored = select_best_action(q_values, kCards, input.legal);
  if (!input.in_slots) return scored;
  for (int k = 0; k < scored.count; ++k)
    scored.actions[k] = static_cast<uint8_t>(card_of_slot_code(scored.actions[k], input.slots));
  scored.best = card_of_slot_code(scored.best, input.slots);
  return scored;
}

ScoredActions dmc_choose(DmcNet& net, const GameState& state, const DealHistory& history) {
  alignas(kCacheLine) float input[kPlayObservationSize];
  const DmcInput legal = dmc_input(net, state, history, input);
  return dmc_scored(net.net.forward(input), legal);
}

}  // namespace mirtal
