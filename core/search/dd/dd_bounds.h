// Bounds on the double-dummy value known at the start of a trick without searching.
#pragma once

#include "search/dd/dd_position.h"

namespace mirtal {

struct DdBounds {
  int lower;  // NS ends with at least this many trick points
  int upper;  // and at most this many
};

// What NS adds by taking the last trick: the capot bonus while EW have taken no trick.
inline int ns_last_trick_bonus(const DdPosition& p) {
  return p.tricks[1] == 0 ? kCapotBonus : kLastTrickBonus;
}

// The most NS can end with: every card point EW have not taken, and the last trick.
inline int dd_ceiling(const DdPosition& p) {
  return kCardPoints - p.points[1] + ns_last_trick_bonus(p);
}

// Needs an empty current trick. Each team's master trumps (the run from the top of the trump
// order that the other team cannot beat) fall to that team whenever they are played; the
// leader's team also banks what the leader can cash at once: trumps drawn by its own top
// trumps and plain masters for as long as no opponent with a trump can ruff them.
DdBounds dd_sure_bounds(const DdPosition& position);

}  // namespace mirtal
