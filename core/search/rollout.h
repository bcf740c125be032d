// Random play-outs: uniformly random legal actions to the end of the deal.
#pragma once

#include <array>
#include <cstdint>

#include "base/interrupt.h"
#include "engine/bidding.h"
#include "engine/rng.h"
#include "engine/state.h"

namespace mirtal {

// Plays the state in place to the end; returns the deal score [NS, EW].
// Needs a legal action at every step (false is returned at a Playing state without one).
bool random_playout(GameState& state, Rng& rng, std::array<int16_t, 2>& score);

enum class PlayoutsEnd { kDone, kNoLegalCard, kInterrupted };

// Adds the scores of `count` random play-outs of copies of `state` to `sums` [NS, EW] in
// single precision. `interrupt` is polled every kPlayoutsPerPoll play-outs (about a
// millisecond); stops early at a play-out without a legal card or when the check answers.
constexpr uint32_t kPlayoutsPerPoll = 1024;
PlayoutsEnd sum_playouts(const GameState& state, Rng& rng, uint32_t count, float sums[2],
                         const InterruptCheck& interrupt = {});

// The member of rank `index` (0 = lowest) of a set of legal bids (legal_bids), as
// nth_set_bit gives it but sooner: the draw of a random auction.
int nth_legal_bid(BidSet legal, unsigned index);

}  // namespace mirtal
