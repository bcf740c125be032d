// Any 84-byte image: when the check accepts it, every agent runs safely on it, and the deal
// played on from it (actions chosen by the bytes after the image) ends within a bounded
// number of actions through records the check accepts, each seat's beliefs following it.
#include <cmath>
#include <cstring>

#include "belief/card_beliefs.h"
#include "engine/actions.h"
#include "engine/state_check.h"
#include "fuzz_support.h"

using namespace mirtal;

namespace {

// More than the longest auction and the 32 cards of the play.
constexpr int kMaxActions = 128;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kStateBytes) return 0;
  GameState state;
  std::memcpy(&state, data, kStateBytes);
  if (!state_fault(state).empty()) return 0;
  fuzz::FuzzInput input(data + kStateBytes, size - kStateBytes);
  DealHistory history;
  fuzz::exercise_agents(state, history, input);
  // Each seat's beliefs follow the deal as the sampled searches keep them.
  CardBeliefs beliefs[4];
  for (int seat = 0; seat < 4; ++seat) beliefs[seat] = init_card_beliefs(state, seat);
  for (int actions = 0; actions < kMaxActions; ++actions) {
    const uint64_t legal = legal_action_set(state);
    if (!legal) return 0;
    const int action = input.member(legal);
    for (CardBeliefs& seen : beliefs) {
      update_card_beliefs(seen, state, state.current_player, action);
      for (const auto& row : seen.weights)
        for (float weight : row)
          fuzz::require(weight >= 0.0f && std::isfinite(weight), "beliefs finite, not negative",
                        state);
    }
    step_recorded(state, history, action);
    fuzz::require_accepted(state, "a step");
    fuzz::exercise_rules(state, history);
  }
  fuzz::require(false, "a deal ends within 128 actions", state);
  return 0;
}
