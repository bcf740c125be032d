// Trick scores shared by the razez_aruv and roveruzu bidders: every expected trick is worth 20
// points, so a score reads directly as a bid value.
#pragma once

#include <cstdint>

#include "bid/eval/eval_helpers.h"
#include "engine/card.h"
#include "engine/state.h"

namespace mirtal {

// Tricks expected with `trump` as trump: its J, a nine with company, trumps beyond two, and the
// side aces and guarded tens.
int expected_tricks(CardSet hand, int trump);
// 10 for the J of `trump`, less 5 for each guarded ten of the side suits.
int trick_points(CardSet hand, int trump);
int16_t suit_trick_score(CardSet hand, int trump, int16_t bonus);

// Value code of the highest bid (80..120) the score reaches; 0 below 80.
int score_level(int score);

struct SuitChoice {
  int suit;
  int16_t score;
};

// The first suit whose score is above 0 and above every earlier one, `skipped` left out; suit 0
// with score 0 when none is. Pass 4 as `skipped` to weigh all four suits.
SuitChoice first_highest(const int16_t scores[4], int skipped);

// `seat` is the first speaker or the first speaker's partner.
constexpr bool first_team(const GameState& state, int seat) {
  return speaking_position(state.dealer, seat) % 2 == 0;
}

// The opening choice of both bidders: the best trick score, 10 more for the first team.
SuitChoice opening_choice(const GameState& state);

// Shared answers once someone has bid; each returns a bid in `legal`, coinche, or 0.
int score_overcall(const GameState& state, uint64_t legal);
int score_support(const GameState& state, uint64_t legal);
// The partner's bid goes to score_support; an opponent's meets the coinche patterns, then
// score_overcall.
int answer_bid(const GameState& state, uint64_t legal);

}  // namespace mirtal
