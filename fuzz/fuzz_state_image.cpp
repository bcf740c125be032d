// Any 84-byte image: when the check accepts it, every agent runs safely on it, and the deal
// played on from it (actions chosen by the bytes after the image) ends within a bounded
// number of actions through records the check accepts.
#include <cstring>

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
  for (int actions = 0; actions < kMaxActions; ++actions) {
    const uint64_t legal = legal_action_set(state);
    if (!legal) return 0;
    step_recorded(state, history, input.member(legal));
    fuzz::require_accepted(state, "a step");
    fuzz::exercise_rules(state, history);
  }
  fuzz::require(false, "a deal ends within 128 actions", state);
  return 0;
}
