// Bounds on the double-dummy value known at the start of a trick without searching.
#pragma once

#include "engine/state.h"

namespace mirtal {

struct DdBounds {
  int lower;  // NS ends with at least this many trick points
  int upper;  // and at most this many
};

// Needs an empty current trick. Each team's master trumps (the run from the top of the trump
// order that the other team cannot beat) fall to that team whenever they are played; the
// leader's team also banks what the leader can cash at once: trumps drawn by its own top
// trumps and plain masters for as long as no opponent with a trump can ruff them.
DdBounds dd_sure_bounds(const GameState& state);

}  // namespace mirtal
