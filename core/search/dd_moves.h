// Move lists of the double-dummy search: equivalent-card reduction and move ordering.
#pragma once

#include <cstdint>

#include "engine/state.h"

namespace mirtal {

// Cards in search order; a hand never holds more than eight.
struct DdMoveList {
  uint8_t cards[8];
  uint8_t count;
};

// The legal set without every card that is equivalent to a higher legal card of the seat to
// move: same points and no card between them in the suit's order other than the mover's own
// or cards gone in earlier tricks. Cards of the current trick separate like unplayed ones,
// since the trick's winner still depends on them.
CardSet reduce_equivalent_cards(const GameState& state, CardSet legal);

// Orders `moves`: the table card (kNoCard for none), then the newest and the older killer of
// `killer_slot`, then the rest by a static score plus their `history_row` counter, highest
// first, ties by ascending card index.
DdMoveList dd_order_moves(const GameState& state, CardSet moves, int table_card,
                          uint16_t killer_slot, const int32_t history_row[kNumCards]);

// Hands out a search node's moves best first: the table card, the killers, then the rest
// by how they are likely to fare in the trick, scored only once the first ones are spent.
class DdMovePicker {
 public:
  DdMovePicker(const GameState& state, CardSet moves, int table_card, uint16_t killers);
  // The next card, kNoCard when all are out.
  int next();

 private:
  void score_rest();

  const GameState& state_;
  CardSet moves_;
  CardSet placed_ = 0;
  uint8_t first_[3];
  int placed_count_ = 0, next_placed_ = 0;
  bool scored_ = false;
  int rest_count_ = 0;
  uint8_t rest_[8];
  int16_t scores_[8];
};

}  // namespace mirtal
