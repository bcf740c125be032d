// The last two tricks of a double-dummy search, searched on bare hands.
#pragma once

#include "search/dd/dd_position.h"

namespace mirtal {

// Value of a position with at most two tricks left (the current one included) within
// the window (alpha, beta), fail-soft: plain alpha-beta trying each seat's legal cards in
// ascending order. With two cards a hand, ordering and the table cost more than they save.
int dd_endgame_value(const DdPosition& position, int alpha, int beta);

}  // namespace mirtal
