// A remedy for strategy fusion in the sampled double-dummy search: a world's solve assumes the
// seat to move will know that world's hands at its next card, and so picks that card world by
// world. Here the seat's next card is one card for every world that shows it the same play
// (alpha-mu search over sets of worlds with two of its own moves, the other seats playing each
// world double-dummy): the card now is chosen for the value the seat can reach without seeing
// the hidden hands at its next turn.
#pragma once

#include <cstdint>
#include <optional>

#include "base/interrupt.h"
#include "engine/rng.h"
#include "engine/state.h"
#include "search/dd/dd_table.h"
#include "search/dede.h"
#include "search/score_dd.h"

namespace mirtal {

// At most this many worlds are searched jointly; a larger count budget stops there.
constexpr int kMaxJointWorlds = 64;

struct AlphaMuParams {
  ScoreDdParams base;  // the budgets, beliefs and the search used where the joint one is not
  // The joint search runs with this many cards left in all hands or fewer; kSolveWhenAffordable:
  // when the time budget pays for a first search of 8 worlds at the measured solve cost (from
  // 16 cards left under a count budget alone). Above it, score_dd_search decides. A time
  // budget doubles the worlds while time is left and keeps the last search that finished.
  int joint_from_cards = kSolveWhenAffordable;
};

// Chooses a card for the seat to move as score_dd_search does (scores in NS's deal score
// minus EW's, worlds sampled from `record`), valuing each card by the joint search above when
// it applies; the result's valuation is then kSolved and each score carries NS's mean trick
// points / 1000 (the tie-break). Under a time budget the first joint search must finish in
// half the time, or score_dd_search decides in the other half; a later search that the
// deadline stops is left out. An interrupt from `interrupt` returns none and leaves `rng` as
// it found it.
std::optional<ScoreDdResult> alpha_mu_search(const GameState& state, DedeRecord& record,
                                             DdTables& tables, const AlphaMuParams& params,
                                             Rng& rng, const InterruptCheck& interrupt);

}  // namespace mirtal
